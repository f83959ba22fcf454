// The backup of a data folder and its restore: every file back byte for byte with its
// permissions, what is no file of the program's left out, and a copy that is not whole never
// restored, by this code and as other tools (tar) read the same file.
#include "kopia/KopiaZapasowa.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Sets the permissions after writing, when the unnamed stream has already closed the file;
// fs::permissions applies them exactly, whatever the umask.
void Write(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, perms);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every regular file under `root` with its bytes and permissions.
std::map<std::string, std::pair<std::string, fs::perms>> Tree(const fs::path& root) {
    std::map<std::string, std::pair<std::string, fs::perms>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Asks about the entry itself, not about what it points to, so a link to a regular file
        // stays out of the map.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status))
            tree[entry.path().lexically_relative(root).string()] = {
                Read(entry.path()), status.permissions() & fs::perms::all};
    }
    return tree;
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Builds a data folder for the copy to sort: seven files that belong in it, an empty folder, and
// four entries that do not belong. The tests count on exactly this set, so a file added here
// changes the expected 7.
class KopiaTest : public ::testing::Test {
protected:
    KopiaTest() {
        data = dir.path / "firma" / ".kalmeno";
        // The length is given because the text holds zero bytes; built from the pointer alone it
        // would end after "conf".
        Write(data / "config.dat", std::string("conf\0\0\0\2 konfiguracja", 22));
        // 200000 is no multiple of tar's 512-byte blocks, so the last block needs padding that
        // must not come back as data.
        Write(data / "towary.dat", std::string(200000, 'T'));
        Write(data / "archiwum" / "fvat_00001_2026.fvt", "FVAT faktura 1");
        Write(data / "archiwum" / "fkor_KOR_00001_2026.fkr", "FKOR korekta");
        Write(data / "ksef" / "fvat_00001_2026.ksef", "KSEF stan");
        Write(data / "ksef" / "token", "tajny-token",
              fs::perms::owner_read | fs::perms::owner_write);
        Write(data / "towary.dat.uszkodzony-20261201-101010", "kopia uszkodzonego");
        // No file's path implies this folder, so it comes back only if the copy records folders
        // themselves.
        fs::create_directories(data / "pusty");
        // Not the program's data: the lock, a killed save's temporary, a link, a FIFO.
        Write(data / "kalmeno.lock", "");
        Write(data / "towary.dat.tmp0a1b2c", "pół zapisu");
        // The link points at a file that exists on common systems, so a copy that followed links
        // would carry foreign bytes; opening the FIFO to read would wait for a writer.
        fs::create_symlink("/etc/passwd", data / "dowiazanie");
        ::mkfifo((data / "potok").c_str(), 0600);
    }

    TempDir dir;
    fs::path data;
};

TEST_F(KopiaTest, ARestoredCopyHoldsEveryFileByteForByteWithItsPermissions) {
    const std::string copy = (dir.path / "kopia.tar.gz").string();
    kopia::Wynik made;
    std::string problem;
    ASSERT_TRUE(kopia::Zapisz(data.string(), copy, made, problem)) << problem;
    EXPECT_EQ(made.pliki, 7);
    // The link and the FIFO are reported by name, in this order; the lock and the temporary are
    // left out without a word.
    EXPECT_EQ(made.pominiete, (std::vector<std::string>{".kalmeno/dowiazanie", ".kalmeno/potok"}));

    kopia::Wynik restored;
    const fs::path target = dir.path / "nowy";
    ASSERT_TRUE(kopia::Przywroc(copy, target.string(), restored, problem)) << problem;
    EXPECT_EQ(restored.pliki, 7);
    // Taken from the source after the copy was made. Tree skips the link and the FIFO by itself,
    // so just the lock, the temporary and the later note have to be removed.
    auto expected = Tree(data);
    expected.erase("kalmeno.lock");
    expected.erase("towary.dat.tmp0a1b2c");
    expected.erase("kopia-zapasowa"); // the note the copy wrote after it was made
    EXPECT_EQ(Tree(target / ".kalmeno"), expected);
    EXPECT_EQ(fs::status(target / ".kalmeno" / "ksef" / "token").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the token stays its owner's alone";
    EXPECT_TRUE(fs::is_directory(target / ".kalmeno" / "pusty"));
    EXPECT_FALSE(fs::exists(target / ".kalmeno.przywracanie"));

    // Other tools read it: tar lists and unpacks the same files.
    const fs::path unpacked = dir.path / "tar";
    fs::create_directories(unpacked);
    ASSERT_EQ(Shell("tar -xzf '" + copy + "' -C '" + unpacked.string() + "'"), 0);
    EXPECT_EQ(Tree(unpacked / ".kalmeno"), expected);
    EXPECT_TRUE(fs::exists(unpacked / "KALMENO-KOPIA.txt"));

    // The date of the copy is noted for the reminder.
    const std::time_t noted = kopia::OstatniaKopia(data.string());
    // The note must fall within the last minute, which proves it was written by this copy and not
    // left at 0.
    EXPECT_GT(noted, std::time(nullptr) - 60);
    EXPECT_LE(noted, std::time(nullptr));
}

TEST_F(KopiaTest, NothingIsRestoredOverDataOrFromACopyThatIsNotWhole) {
    const std::string copy = (dir.path / "kopia.tar.gz").string();
    kopia::Wynik wynik;
    std::string problem;
    ASSERT_TRUE(kopia::Zapisz(data.string(), copy, wynik, problem)) << problem;
    const std::string whole = Read(copy);

    // Over existing data: refused, the data untouched.
    EXPECT_FALSE(kopia::Przywroc(copy, (dir.path / "firma").string(), wynik, problem));
    EXPECT_NE(problem.find("kopii nie przywraca się na istniejące dane"), std::string::npos);
    EXPECT_EQ(Read(data / "towary.dat"), std::string(200000, 'T'));

    struct Bad {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // A copy whose one file was altered and packed again, its list kept.
    const fs::path altered = dir.path / "altered";
    fs::create_directories(altered);
    ASSERT_EQ(Shell("tar -xzf '" + copy + "' -C '" + altered.string() + "'"), 0);
    // The new text is as long as the old and tar packs a sound archive, so neither sizes nor the
    // archive's own checksums give the change away.
    Write(altered / ".kalmeno" / "archiwum" / "fvat_00001_2026.fvt", "FVAT faktura 2");
    ASSERT_EQ(Shell("cd '" + altered.string() +
                    "' && tar -czf ../altered.tar.gz KALMENO-KOPIA.txt .kalmeno"),
              0);
    // A copy that reaches outside its folder.
    ASSERT_EQ(
        Shell(
            "cd '" + altered.string() +
            "' && mkdir -p x && echo zło > x/evil && "
            "tar -czf ../escape.tar.gz KALMENO-KOPIA.txt --transform 's,^x/,.kalmeno/../,' x/evil"),
        0);
    // gzip ends with 8 bytes of checksum and length, so cutting 9 takes them and one byte of data,
    // while nearly all files could still be unpacked. The escaping archive holds a file that
    // --transform renamed from x/evil to .kalmeno/../evil.
    const Bad bad[] = {
        {"cut in half", whole.substr(0, whole.size() / 2), "uszkodzona albo niepełna"},
        {"its last bytes cut", whole.substr(0, whole.size() - 9), "uszkodzona albo niepełna"},
        {"no copy at all", "to nie jest kopia", "nie jest kopią zapasową Kalmeno"},
        {"an altered file", Read(dir.path / "altered.tar.gz"), "uszkodzona albo niepełna"},
        {"a path out of the folder", Read(dir.path / "escape.tar.gz"),
         "czego kopia Kalmeno nie ma"},
    };
    // A readable archive with a file of the right name, but without KALMENO-KOPIA.txt and the
    // .kalmeno folder.
    ASSERT_EQ(Shell("cd '" + data.string() + "' && tar -czf ../../foreign.tar.gz config.dat"), 0);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const fs::path file = dir.path / "bad.tar.gz";
        Write(file, b.bytes);
        const fs::path target = dir.path / (std::string("cel-") + b.name);
        EXPECT_FALSE(kopia::Przywroc(file.string(), target.string(), wynik, problem));
        EXPECT_NE(problem.find(b.says), std::string::npos) << problem;
        // Refusal is all or nothing: even the files that unpacked well before the fault must not
        // appear.
        EXPECT_FALSE(fs::exists(target / ".kalmeno"));
        EXPECT_FALSE(fs::exists(target / ".kalmeno.przywracanie"));
        EXPECT_FALSE(fs::exists(dir.path / "evil"));
    }
    EXPECT_FALSE(kopia::Przywroc((dir.path / "foreign.tar.gz").string(),
                                 (dir.path / "cel").string(), wynik, problem));
    EXPECT_NE(problem.find("nie jest kopią zapasową Kalmeno"), std::string::npos);
}

// Asked and answered "replace", a restore puts the copy in place and keeps the data that was
// there whole beside it.
TEST_F(KopiaTest, ReplacingDataKeepsTheOldDataBeside) {
    const std::string copy = (dir.path / "kopia.tar.gz").string();
    kopia::Wynik wynik;
    std::string problem;
    ASSERT_TRUE(kopia::Zapisz(data.string(), copy, wynik, problem)) << problem;
    const fs::path other = dir.path / "inna";
    Write(other / ".kalmeno" / "config.dat", "inne dane");
    // The last argument permits the replacement; without it a restore over existing data is
    // refused, as the test above shows.
    ASSERT_TRUE(kopia::Przywroc(copy, other.string(), wynik, problem, true)) << problem;
    EXPECT_EQ(Read(other / ".kalmeno" / "towary.dat"), std::string(200000, 'T'));
    ASSERT_FALSE(wynik.zachowane.empty());
    // The old data must stay in the same parent folder, under a name that begins with the prefix
    // below; what follows the prefix is not compared.
    EXPECT_EQ(fs::path(wynik.zachowane).parent_path(), other);
    EXPECT_EQ(
        fs::path(wynik.zachowane).filename().string().rfind(".kalmeno.przed-przywroceniem-", 0),
        0u);
    EXPECT_EQ(Read(fs::path(wynik.zachowane) / "config.dat"), "inne dane");
}

TEST(KopiaReminderTest, RemindsOnlyWhenTheLastCopyOrTheFolderIsOlderThanTheSetting) {
    const std::time_t now = 1798156800; // 25.12.2026
    const std::time_t day = 86400;
    struct Case {
        // 0 stands for a time that is not known: no copy noted, or no age for the folder. A known
        // copy decides alone; without one the folder's age counts, so a 45-day-old folder brings a
        // reminder at a setting of 30 and a 3-day-old one does not.
        std::time_t lastCopy, folderMade;
        int days;
        const char* says; // null: no reminder
    };
    const Case cases[] = {
        {now - 29 * day, now - 400 * day, 30, nullptr},
        {now - 31 * day, now - 400 * day, 30, "Ostatnia kopia zapasowa danych ma 31 dni"},
        {0, now - 3 * day, 30, nullptr}, // a firm's first days
        {0, now - 45 * day, 30, "Nie zrobiono jeszcze kopii zapasowej danych"},
        {0, 0, 30, nullptr},              // the file system does not tell: nothing to count from
        {now - 400 * day, 0, 0, nullptr}, // turned off
        {now - 8 * day, now - 400 * day, 7, "ma 8 dni"},
    };
    for (const Case& c : cases) {
        const std::string text = kopia::Przypomnienie(c.lastCopy, c.folderMade, now, c.days);
        if (c.says == nullptr) {
            EXPECT_EQ(text, "") << c.days;
        } else {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            EXPECT_NE(text.find("„Kopia zapasowa…”"), std::string::npos) << "names the button";
        }
    }
}

TEST_F(KopiaTest, ACopyIsNotWrittenIntoTheDataFolder) {
    kopia::Wynik wynik;
    std::string problem;
    // The path lies in a subfolder of the data, so comparing its parent folder alone with the data
    // folder would not catch it.
    EXPECT_FALSE(kopia::Zapisz(data.string(), (data / "archiwum" / "kopia.tar.gz").string(), wynik,
                               problem));
    EXPECT_NE(problem.find("w katalogu danych"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "archiwum" / "kopia.tar.gz"));
    EXPECT_EQ(kopia::NazwaDomyslna(0).substr(0, 14), "kalmeno-kopia-");
}

} // namespace

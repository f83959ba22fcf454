// The archive search: every file of the directory, in the order of the names' bytes,
// described and narrowed by the loose search, whatever the threads do and whatever stands
// in the directory.
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/ArchiwumSearch.h"
#include "invoice/Faktura.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

namespace {

// The names of the directory in the order of their bytes, hidden ones left out.
std::vector<std::string> NameOrder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* entry = d ? ::readdir(d) : nullptr)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    if (d)
        ::closedir(d);
    std::sort(names.begin(), names.end()); // std::string compares bytes as unsigned
    return names;
}

// An invoice with its own buyer and one line of goods per name.
void WriteInvoice(const std::string& path, const char* number, const char* buyer,
                  const std::vector<const char*>& goods) {
    Faktura f;
    FillSampleInvoice(f);
    for (int i = 0; i < f.lineCount; ++i) {
        delete f.lines[i];
        f.lines[i] = nullptr;
    }
    f.number = KLString(number);
    f.buyer.name = KLString(buyer);
    f.lineCount = 0;
    for (const char* name : goods)
        f.lines[f.lineCount++] = NewLine(name, "10", "szt.", "22", "1", "0");
    ASSERT_TRUE(f.SaveToFile(path.c_str()));
}

// What the search must give, worked out the plain way: each file loaded on its own, in
// name order.
std::vector<std::string> PlainSearch(const std::string& dir, const char* search) {
    std::vector<std::string> lines;
    for (const std::string& name : NameOrder(dir)) {
        Faktura f;
        const bool loaded = f.LoadFromFile((dir + "/" + name).c_str());
        if (search && !f.ContainsString(KLString(search)))
            continue;
        std::string line = loaded ? f.GetDescription().data : name + " (plik uszkodzony)";
        lines.push_back(line + " | " + dir + "/" + name);
    }
    return lines;
}

std::vector<std::string> Lines(const std::vector<ArchiwumSearch::Found>& found) {
    std::vector<std::string> lines;
    for (const ArchiwumSearch::Found& f : found)
        lines.push_back(std::string(f.description.data) + " | " + f.path.data);
    return lines;
}

std::vector<std::string> Search(const std::string& dir, const char* search, int threads = 0) {
    std::vector<ArchiwumSearch::Found> found;
    EXPECT_TRUE(ArchiwumSearch::Run(dir.c_str(), search, found, {}, threads));
    return Lines(found);
}

class ArchiwumSearchTest : public ::testing::Test {
protected:
    std::string Dir() const { return dir.path.string(); }
    std::string File(const char* name) const { return dir.File(name); }
    TempDir dir;
};

TEST_F(ArchiwumSearchTest, ListsEveryFileInNameOrderWithItsDescriptionAndPath) {
    WriteInvoice(File("fvat_00002_2004.fvt"), "00002/2004", "Beta", {"Papier"});
    WriteInvoice(File("fvat_00001_2004.fvt"), "00001/2004", "Alfa", {"Toner", "Kabel"});
    WriteInvoice(File("inna_nazwa"), "00003/2004", "Gamma", {});
    WriteBytes(File(".ukryty.fvt"), "");
    const std::vector<std::string> names = {"fvat_00001_2004.fvt", "fvat_00002_2004.fvt",
                                            "inna_nazwa"};

    const std::vector<std::string> lines = Search(Dir(), nullptr);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].find(" | ") + 3), Dir() + "/" + names[i]);
    EXPECT_EQ(lines, PlainSearch(Dir(), nullptr));
    const std::string alfa = "00001/2004   05.01.2004   Nabywca: Alfa,   kwota zł: 24,40 | " +
                             Dir() + "/fvat_00001_2004.fvt";
    EXPECT_NE(std::find(lines.begin(), lines.end(), alfa), lines.end());
}

// Number order, then year, as the names are made, whatever order the file system keeps; the
// search keeps it; bytes above 0x7F sort after every ASCII one.
TEST_F(ArchiwumSearchTest, ListAndSearchResultsAreInTheOrderOfTheNamesBytes) {
    const char* created[] = {"fvat_16427_2026.fvt",
                             "fvat_00427_2026.fvt",
                             "fvat_09427_2026.fvt",
                             "fvat_00427_2025.fvt",
                             "fvat_00428_2025.fvt",
                             "żółty.fvt",
                             "Zeta.fvt",
                             "fvat_1_2026.fvt"};
    for (const char* name : created)
        WriteInvoice(File(name), "00427/2026", "Hurtownia nr 427", {"Papier"});
    WriteInvoice(File("fvat_00001_2026.fvt"), "00001/2026", "Inny", {"Papier"});
    const std::vector<std::string> expected = {"Zeta.fvt",
                                               "fvat_00001_2026.fvt",
                                               "fvat_00427_2025.fvt",
                                               "fvat_00427_2026.fvt",
                                               "fvat_00428_2025.fvt",
                                               "fvat_09427_2026.fvt",
                                               "fvat_16427_2026.fvt",
                                               "fvat_1_2026.fvt",
                                               "żółty.fvt"};
    auto names = [&](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            out.push_back(line.substr(line.rfind('/') + 1));
        return out;
    };
    EXPECT_EQ(names(Search(Dir(), nullptr)), expected);
    for (int threads : {1, 3}) {
        std::vector<std::string> found = expected;
        found.erase(found.begin() + 1); // the other buyer's
        EXPECT_EQ(names(Search(Dir(), "Hurtownia nr 427", threads)), found);
    }
}

TEST_F(ArchiwumSearchTest, NarrowsByTheLooseSearchOfTheInvoicesOwnTexts) {
    WriteInvoice(File("a.fvt"), "00001/2004", "Hurtownia Łódź", {"Papier A4", "Zszywacz"});
    WriteInvoice(File("b.fvt"), "00002/2004", "Sklep Kowalski", {"Toner HP"});
    WriteInvoice(File("c.fvt"), "00003/2004", "Kowalczyk i syn", {});
    const struct {
        const char* search;
        std::vector<const char*> numbers;
    } cases[] = {
        {"zszywacz", {"00001/2004"}}, // the goods name of one line, any case
        {"SKLEP", {"00002/2004"}},
        {"kowal", {"00001/2004", "00002/2004", "00003/2004"}}, // the seller of every one
        {"nabywca", {}}, // the description's own words are not searched
        {"kwota", {}},
        {"24,40", {}},             // nor the amounts
        {"Lodz", {}},              // Polish letters are not folded
        {"__d__", {"00001/2004"}}, // each byte of "ó" and "ź" matches "_"
        {"0000", {"00001/2004", "00002/2004", "00003/2004"}},
        {"", {"00001/2004", "00002/2004", "00003/2004"}}, // an empty text matches every one
        {"oNaz", {}}, // a tag of the file is no text of the invoice
        {"nieistniejący", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const std::vector<std::string> lines = Search(Dir(), c.search);
        EXPECT_EQ(lines, PlainSearch(Dir(), c.search));
        std::vector<std::string> numbers;
        for (const std::string& line : lines)
            numbers.push_back(line.substr(0, 10));
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, std::vector<std::string>(c.numbers.begin(), c.numbers.end()));
    }
}

// Whatever stands in the directory is listed, marked when it is no sound invoice file, and
// never makes the search wait or fail.
TEST_F(ArchiwumSearchTest, MarksWhatIsNoSoundInvoiceFile) {
    WriteInvoice(File("dobra.fvt"), "00001/2004", "Alfa", {"Papier"});
    // An item no invoice file has after the lines: what was read before it is shown.
    WriteInvoice(File("zepsuta.fvt"), "00002/2004", "Beta", {"Toner"});
    std::string body = ReadBytes(File("zepsuta.fvt")).substr(12) + "zzzz";
    std::string header = "FVAT" + std::string("\0\0\0\2", 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        header += char((body.size() >> shift) & 0xFF);
    WriteBytes(File("zepsuta.fvt"), header + body);
    WriteBytes(File("obcieta.fvt"), header + body.substr(0, 40)); // shorter than it says
    WriteBytes(File("obca.dat"), std::string("DB_T\0\0\0\1\0\0\0\0", 12));
    WriteBytes(File("pusta.fvt"), "");
    ASSERT_EQ(::mkfifo(File("potok").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path / "katalog");

    std::vector<std::string> lines = Search(Dir(), nullptr);
    EXPECT_EQ(lines, PlainSearch(Dir(), nullptr));
    ASSERT_EQ(lines.size(), 7u);
    int marked = 0;
    for (const std::string& line : lines) {
        const bool sound = line.find("dobra.fvt") != std::string::npos;
        EXPECT_EQ(line.find(" (plik uszkodzony) | ") != std::string::npos, !sound) << line;
        marked += !sound;
        if (line.find("obca.dat") != std::string::npos) {
            EXPECT_EQ(line.substr(0, line.find(" | ")), "obca.dat (plik uszkodzony)");
        }
    }
    EXPECT_EQ(marked, 6);
    // Found by what could be read before the damage.
    lines = Search(Dir(), "Beta");
    EXPECT_EQ(lines, PlainSearch(Dir(), "Beta"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("zepsuta.fvt"), std::string::npos);
}

// Files that a reader taking them at their word would wait on for ever, or read gigabytes
// of: each is listed, marked, and costs no more than its first bytes. An invoice file may
// hold a body of at most Faktura::MaxFileBody bytes; one announcing more is refused unread,
// even when every byte of it would load.
TEST_F(ArchiwumSearchTest, NeverWaitsOnOrReadsThroughStrangeFiles) {
    WriteInvoice(File("dobra.fvt"), "00001/2004", "Alfa", {"Papier"});
    const std::string sound = ReadBytes(File("dobra.fvt"));
    const std::string soundBody = sound.substr(12);

    // A sound invoice made longer than any invoice may be by more of its own items.
    std::string huge = soundBody;
    const std::string filler = Item("fNUM", "00077/2004");
    while (huge.size() <= Faktura::MaxFileBody)
        huge += filler;
    WriteBytes(File("ogromna.fvt"), DataFile("FVAT", 2, huge));

    // Sparse files of many gigabytes: zeros only, and a header announcing a body of 4 GB.
    constexpr off_t Gigabytes64 = off_t(64) << 30;
    WriteBytes(File("zera.fvt"), "");
    ASSERT_EQ(::truncate(File("zera.fvt").c_str(), Gigabytes64), 0);
    WriteBytes(File("naglowek.fvt"), "FVAT" + Word(2) + Word(0xFFFFFFF0u));
    ASSERT_EQ(::truncate(File("naglowek.fvt").c_str(), Gigabytes64), 0);
    // A sound invoice with gigabytes after it: the body its header announces is the invoice.
    WriteBytes(File("ogon.fvt"), sound);
    ASSERT_EQ(::truncate(File("ogon.fvt").c_str(), Gigabytes64), 0);

    // A pipe whose writer stays: it holds the start of a header and nothing more comes.
    ASSERT_EQ(::mkfifo(File("potok").c_str(), 0600), 0);
    const int writer = ::open(File("potok").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string start = "FVAT" + Word(2);
    ASSERT_EQ(::write(writer, start.data(), start.size()), ssize_t(start.size()));
    // A device without end, a link to nothing, a link to itself.
    ASSERT_EQ(::symlink("/dev/zero", File("urzadzenie").c_str()), 0);
    ASSERT_EQ(::symlink(File("brak").c_str(), File("zgubiona").c_str()), 0);
    ASSERT_EQ(::symlink(File("petla").c_str(), File("petla").c_str()), 0);

    const std::vector<std::string> lines = Search(Dir(), nullptr);
    ::close(writer);
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) {
        const std::string name = line.substr(line.rfind('/') + 1);
        SCOPED_TRACE(name);
        if (name == "dobra.fvt" || name == "ogon.fvt")
            EXPECT_EQ(line.substr(0, 10), "00001/2004");
        else
            EXPECT_EQ(line, name + " (plik uszkodzony) | " + File(name.c_str()));
    }
    EXPECT_EQ(Search(Dir(), "00077"), std::vector<std::string>{});
}

// The order is the names', however many threads share the files and however they run.
TEST_F(ArchiwumSearchTest, SameLinesInTheSameOrderWhateverTheThreads) {
    for (int i = 0; i < 700; ++i) {
        const std::string number = std::to_string(10000 + i) + "/2004";
        const std::string buyer = "Odbiorca " + std::to_string(i % 37);
        WriteInvoice(File(("f" + std::to_string(i * 7919 % 1000) + ".fvt").c_str()), number.c_str(),
                     buyer.c_str(), {i % 5 ? "Papier" : "Tusz"});
    }
    for (const char* search : {static_cast<const char*>(nullptr), "Odbiorca 3", "tusz", "zzz"}) {
        SCOPED_TRACE(search ? search : "(every file)");
        const std::vector<std::string> expected = PlainSearch(Dir(), search);
        for (int threads : {1, 2, 3, 16})
            EXPECT_EQ(Search(Dir(), search, threads), expected) << threads << " threads";
    }
}

TEST_F(ArchiwumSearchTest, SavedAndRemovedInvoicesShowAtTheNextSearch) {
    WriteInvoice(File("a.fvt"), "00001/2004", "Alfa", {});
    EXPECT_EQ(Search(Dir(), nullptr).size(), 1u);
    WriteInvoice(File("b.fvt"), "00002/2004", "Alfa", {});
    EXPECT_EQ(Search(Dir(), "alfa").size(), 2u);
    std::filesystem::remove(File("a.fvt"));
    const std::vector<std::string> lines = Search(Dir(), "alfa");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 10), "00002/2004");
}

TEST_F(ArchiwumSearchTest, MissingDirectoryAndCancelledSearchGiveNothing) {
    WriteInvoice(File("a.fvt"), "00001/2004", "Alfa", {});
    std::vector<ArchiwumSearch::Found> found(1);
    EXPECT_FALSE(ArchiwumSearch::Run((Dir() + "/brak").c_str(), nullptr, found));
    EXPECT_TRUE(found.empty());
    found.resize(1);
    EXPECT_FALSE(ArchiwumSearch::Run(Dir().c_str(), nullptr, found, [] { return true; }));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(ArchiwumSearch::Run(Dir().c_str(), nullptr, found, [] { return false; }));
    EXPECT_EQ(found.size(), 1u);
}

} // namespace

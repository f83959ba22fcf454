#include "data/DataSaver.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Body(const DataSaver& saver) {
    return std::string(reinterpret_cast<const char*>(saver.buffer), size_t(saver.length));
}

TEST(DataSaver, ItemsAreBigEndianWordsAndTaggedTexts) {
    DataSaver saver;
    saver.AddString(Tag("tNaz"), KLString("Papier"));
    EXPECT_EQ(Body(saver),
              std::string("\x74\x4E\x61\x7A\x00\x00\x00\x06\x50\x61\x70\x69\x65\x72", 14));

    saver.AddDword(1);
    saver.AddDword(Tag("tEND"));
    saver.AddString(Tag("tJed"), KLString());
    saver.AddString(Tag("tNaz"), KLString("zł"));
    EXPECT_EQ(Body(saver), Item("tNaz", "Papier") + Word(1) + "tEND" + Item("tJed", "") +
                               Item("tNaz", "z\xC5\x82"));
}

TEST(DataSaver, EmptyBodyMakesTwelveByteFile) {
    TempDir dir;
    DataSaver saver;
    ASSERT_TRUE(saver.SaveToFile(Tag("DB_T"), 1, dir.File("t.dat").c_str()));
    EXPECT_EQ(ReadBytes(dir.File("t.dat")), std::string("DB_T") + Word(1) + Word(0));
}

TEST(DataSaver, SaveReplacesOldFileWholeAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    WriteBytes(path, std::string(5000, 'x'));
    chmod(path.c_str(), 0640);

    DataSaver saver;
    saver.AddString(Tag("sNaz"), KLString("Firma"));
    ASSERT_TRUE(saver.SaveToFile(Tag("conf"), 1, path.c_str()));

    EXPECT_EQ(ReadBytes(path), DataFile("conf", 1, Item("sNaz", "Firma")));
    EXPECT_EQ(dir.CountEntries(), 1);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "rewriting a file keeps its permissions";
}

TEST(DataSaver, CapacityGrowsOnlyWhenPieceWouldFillBuffer) {
    DataSaver fresh;
    EXPECT_EQ(fresh.capacity, 10240);
    EXPECT_EQ(fresh.length, 0);

    DataSaver words;
    for (int i = 0; i < 10; ++i)
        words.AddDword(unsigned(i));
    EXPECT_EQ(words.capacity, 10240);
    EXPECT_EQ(words.length, 40);

    // The tag, the length word and the text bytes need 10240 together: the buffer doubles.
    DataSaver big;
    big.AddString(Tag("tNaz"), KLString(std::string(10232, 'a').c_str()));
    EXPECT_EQ(big.capacity, 2 * 10240);
    EXPECT_EQ(big.length, 10240);
    EXPECT_EQ(Body(big).substr(0, 8), Item("tNaz", std::string(10232, 'a')).substr(0, 8));
    EXPECT_EQ(Body(big).substr(8), std::string(10232, 'a'));

    // Need equal to the capacity counts as full: the word at 10236 doubles the buffer.
    DataSaver edge;
    for (int i = 0; i < 2558; ++i)
        edge.AddDword(7);
    ASSERT_EQ(edge.length, 10232);
    edge.AddDword(7);
    EXPECT_EQ(edge.capacity, 10240) << "need 10236 is still below the capacity";
    edge.AddDword(7);
    EXPECT_EQ(edge.capacity, 2 * 10240);
    EXPECT_EQ(edge.length, 10240);
    EXPECT_EQ(Body(edge).substr(10232), Word(7) + Word(7));

    // A piece larger than the doubled buffer gets its own size and 1024 bytes to spare.
    DataSaver huge;
    huge.AddString(Tag("tNaz"), KLString(std::string(50000, 'b').c_str()));
    EXPECT_EQ(huge.capacity, 8 + 50000 + 1024);
    EXPECT_EQ(Body(huge).substr(8), std::string(50000, 'b'));
}

// Growth by a fixed step copied the whole body again at every step, so a save took time
// growing with the square of its size. The buffer at least doubles instead: a body of
// 4 MB grows a handful of times, and the bytes come out the same whatever the capacity.
TEST(DataSaver, BufferGrowsGeometricallyAndTheBytesStayTheSame) {
    DataSaver saver;
    std::string expected;
    int growths = 0;
    int lastCapacity = saver.capacity;
    for (int i = 0; i < 200000; ++i) {
        const std::string text = "Towar nr " + std::to_string(i);
        saver.AddString(Tag("tNaz"), KLString(text.c_str()));
        expected += Item("tNaz", text);
        if (saver.capacity != lastCapacity) {
            EXPECT_GE(saver.capacity, 2 * lastCapacity);
            lastCapacity = saver.capacity;
            ++growths;
        }
    }
    ASSERT_FALSE(saver.failed);
    EXPECT_LE(growths, 10) << "a body of " << saver.length << " bytes";
    EXPECT_EQ(Body(saver), expected);
}

TEST(DataSaver, ReallocOnlyEnlargesToExactSize) {
    DataSaver saver;
    saver.AddDword(0x01020304);
    saver.Realloc(100);
    EXPECT_EQ(saver.capacity, 10240);
    saver.Realloc(10240);
    EXPECT_EQ(saver.capacity, 10240);
    saver.Realloc(20000);
    EXPECT_EQ(saver.capacity, 20000);
    EXPECT_EQ(Body(saver), Word(0x01020304));
    // Large buffers are pages of their own; sizes about that bound keep the rule and the body.
    for (const int size : {(1 << 20) - 1, 1 << 20, (1 << 20) + 1, 3 << 20}) {
        saver.Realloc(size);
        EXPECT_EQ(saver.capacity, size);
        EXPECT_EQ(Body(saver), Word(0x01020304)) << size;
        saver.buffer[size - 1] = 0x5A; // the whole capacity is writable
    }
    EXPECT_FALSE(saver.failed);
}

// Paths where no file can be created, even for root: the save reports false and creates
// nothing. A read-only directory stops only an unprivileged user, so it joins the table then.
TEST(DataSaver, SaveWhereNoFileCanBeCreatedReturnsFalse) {
    TempDir dir;
    WriteBytes(dir.File("plik"), "not a directory");
    ASSERT_EQ(mkdir(dir.File("ro").c_str(), 0755), 0);
    std::vector<std::string> paths = {dir.File("plik/config.dat"), dir.File("brak/config.dat"), ""};
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir.File("ro").c_str(), 0555), 0);
        paths.push_back(dir.File("ro/config.dat"));
    }
    for (const std::string& path : paths) {
        DataSaver saver;
        saver.AddDword(1);
        EXPECT_FALSE(saver.SaveToFile(Tag("conf"), 1, path.c_str())) << path;
    }
    EXPECT_EQ(dir.CountEntries(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("ro")));
    EXPECT_EQ(ReadBytes(dir.File("plik")), "not a directory");
}

// The temporary name is longer than the file's own: a target whose name is just within the
// limit cannot get a temporary, and the old file must stay as it was.
TEST(DataSaver, SaveThatCannotStartLeavesOldFile) {
    TempDir dir;
    const std::string path = dir.File(std::string(250, 'f'));
    const std::string old = DataFile("conf", 1, Item("sNaz", "Stara firma"));
    WriteBytes(path, old);
    ASSERT_EQ(ReadBytes(path), old);

    DataSaver saver;
    saver.AddString(Tag("sNaz"), KLString("Nowa"));
    EXPECT_FALSE(saver.SaveToFile(Tag("conf"), 1, path.c_str()));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.CountEntries(), 1);
}

// A full disk: in a child process the file size limit stops the writes (with SIGXFSZ ignored
// each write fails with EFBIG) in the header, inside it, or in the body.
TEST(DataSaver, FullDiskLeavesOldFileByteIdentical) {
    for (const rlim_t limit : {rlim_t(0), rlim_t(5), rlim_t(12), rlim_t(4096)}) {
        TempDir dir;
        const std::string path = dir.File("towary.dat");
        const std::string old = DataFile("DB_T", 1, Word(1) + Item("tNaz", "Papier") + "tEND");
        WriteBytes(path, old);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit cap = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
                _exit(2);
            DataSaver saver;
            for (int i = 0; i < 2000; ++i)
                saver.AddString(Tag("tNaz"), KLString("Długopis"));
            _exit(saver.SaveToFile(Tag("DB_T"), 1, path.c_str()) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must report the failure, limit " << limit;
        EXPECT_EQ(ReadBytes(path), old) << "limit " << limit;
        EXPECT_EQ(dir.CountEntries(), 1) << "no temporary left behind, limit " << limit;
    }
}

} // namespace

// The one atomic file write of the program: the data files, the printed PDF and the KSeF
// document all go through it.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "data/DataFolder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
}

TEST(AtomicFileTest, PiecesArriveInOrderAndAnEarlierFileKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.File("faktura.xml");
    const std::string big(300000, 'x'); // more than one write of a pipe-sized chunk
    int error = -1;
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), {"<a>", big, "", "</a>"}, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadBytes(path), "<a>" + big + "</a>");
    const mode_t umask = ::umask(022);
    ::umask(umask);
    EXPECT_EQ(ModeOf(path), 0666 & ~umask);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), {"nowa"}, error));
    EXPECT_EQ(ReadBytes(path), "nowa");
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    ASSERT_TRUE(WriteFileAtomically(path.c_str(), {}, error));
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(dir.CountEntries(), 1); // no temporary file left
}

TEST(AtomicFileTest, ATargetThatCannotBeWrittenGivesItsErrorAndLeavesNothing) {
    TempDir dir;
    WriteBytes(dir.File("plik"), "zawartość");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {"", ENOENT},
        {dir.File("brak/faktura.xml"), ENOENT},
        {dir.File("plik/faktura.xml"), ENOTDIR},
        {dir.path.string(), EISDIR},
        {dir.path.string() + "/", EISDIR},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(WriteFileAtomically(c.path.c_str(), {"treść"}, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(nullptr, {"treść"}, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(ReadBytes(dir.File("plik")), "zawartość");
    EXPECT_EQ(dir.CountEntries(), 1);
}

// The size limit of the process makes the write itself fail halfway, as a full disk would.
TEST(AtomicFileTest, AWriteFailingHalfwayKeepsTheEarlierFileWhole) {
    TempDir dir;
    const std::string path = dir.File("towary.dat");
    WriteBytes(path, "earlier contents");
    rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int error = 0;
    const bool written =
        WriteFileAtomically(path.c_str(), {"header", std::string(10000, 'b')}, error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadBytes(path), "earlier contents");
    EXPECT_EQ(dir.CountEntries(), 1);
}

// A write killed midway leaves its temporary file; start-up must know it by its name.
TEST(AtomicFileTest, TemporaryNamesAreThoseTheStartUpCleanUpRemoves) {
    const std::string target = ".kalmeno/towary.dat";
    for (unsigned number : {0u, 1u, 0x1a2b3cu, 0xffffffu, 0x1000000u, 0xdeadbeefu}) {
        const std::string name = AtomicTemporaryName(target, number);
        EXPECT_TRUE(DataFolder::IsTemporaryOf(name, target)) << name;
        EXPECT_FALSE(DataFolder::IsTemporaryOf(name, ".kalmeno/osoby.dat")) << name;
    }
    EXPECT_EQ(AtomicTemporaryName("a", 0x1a2b3c), "a.tmp1a2b3c");
}

} // namespace

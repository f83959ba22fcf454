// Files that are not regular ones where the program reads or writes its own: directories,
// FIFOs, devices, symbolic links. None is read through, waited on or replaced.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/ExportTarget.h"
#include "core/KLConfig.h"
#include "data/DataFolder.h"
#include "data/DataLoader.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kStore = DataFile("DB_T", 1, Word(0));

// Every kind of file the program meets by a data file's name, made in `dir` under `name`;
// the regular file a link points to is "target". A device is made as /dev/null is (the tests
// run as root); the kind it is told as does not depend on which device it is.
struct Kind {
    const char* name;
    int writeError; // what the atomic write refuses it with
    const char* words;
};

const Kind kKinds[] = {
    {"katalog", EISDIR, "to jest katalog"},
    {"fifo", EPIPE, "to jest potok (FIFO)"},
    {"urzadzenie", ENXIO, "to jest urządzenie"},
    {"dowiazanie", ELOOP, "to jest dowiązanie symboliczne"},
};

bool Make(const TempDir& dir, const std::string& kind) {
    const std::string path = dir.File(kind);
    if (kind == "katalog")
        return ::mkdir(path.c_str(), 0777) == 0;
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0666) == 0;
    if (kind == "urzadzenie")
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    WriteBytes(dir.File("target"), kStore);
    return ::symlink(dir.File("target").c_str(), path.c_str()) == 0;
}

mode_t LinkMode(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : mode_t(0);
}

// A FIFO would hold a blocking open for ever (the test's timeout), a link would be read
// through, a device read; each is a file that is there and cannot be read, never a missing
// one, so the program leaves it alone.
TEST(NonRegularFilesTest, EveryKindIsUnreadableNeverMissingAndTheLoaderDoesNotWait) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        ASSERT_TRUE(Make(dir, kind.name));
        DataLoader loader;
        EXPECT_FALSE(loader.Load(Tag("DB_T"), dir.File(kind.name).c_str()));
        EXPECT_EQ(loader.state, FileState::Unreadable);
        KLConfig config;
        EXPECT_EQ(config.Read(dir.File(kind.name).c_str()), FileState::Unreadable);
        EXPECT_NE(DataFolder::UnreadableReason(dir.File(kind.name)).find(kind.words),
                  std::string::npos)
            << DataFolder::UnreadableReason(dir.File(kind.name));
        // Nor is a copy of it "kept": it would read through the link or wait on the FIFO.
        EXPECT_EQ(DataFolder::KeepDamagedCopy(dir.File(kind.name)), "");
    }
    TempDir dir;
    DataLoader missing;
    EXPECT_FALSE(missing.Load(Tag("DB_T"), dir.File("brak").c_str()));
    EXPECT_EQ(missing.state, FileState::Missing);
}

TEST(NonRegularFilesTest, TheAtomicWriteReplacesOnlyRegularFiles) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        ASSERT_TRUE(Make(dir, kind.name));
        const std::string path = dir.File(kind.name);
        const mode_t before = LinkMode(path);
        const int entries = dir.CountEntries();
        int error = 0;
        EXPECT_FALSE(WriteFileAtomically(path.c_str(), {"nowa treść"}, error));
        EXPECT_EQ(error, kind.writeError);
        EXPECT_EQ(TargetKindError(path.c_str()), kind.writeError);
        EXPECT_NE(std::string(WriteFailureReason(error)).find(kind.words), std::string::npos)
            << WriteFailureReason(error);
        EXPECT_EQ(LinkMode(path), before) << "the target changed its kind";
        EXPECT_EQ(dir.CountEntries(), entries) << "a temporary file was left";
        if (std::string(kind.name) == "dowiazanie") {
            EXPECT_EQ(ReadBytes(dir.File("target")), kStore) << "written through the link";
        }
    }
    TempDir dir;
    int error = -1;
    EXPECT_TRUE(WriteFileAtomically(dir.File("zwykly").c_str(), {"a"}, error));
    EXPECT_TRUE(WriteFileAtomically(dir.File("zwykly").c_str(), {"b"}, error));
    EXPECT_EQ(ReadBytes(dir.File("zwykly")), "b");
}

// The lock file is never followed: a link by its name would make or lock a file elsewhere.
// A FIFO by that name is no lock file either. Each is told for what it is, as is a data
// folder that is a file.
TEST(NonRegularFilesTest, TheLockFileIsNeverFollowedAndEachObstacleIsTold) {
    {
        TempDir dir;
        const std::string folder = dir.File(".kalmeno");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), (folder + "/kalmeno.lock").c_str()), 0);
        DataFolder data(folder.c_str());
        EXPECT_FALSE(data.Lock());
        EXPECT_NE(data.LockFailure().find("dowiązaniem symbolicznym"), std::string::npos);
        EXPECT_NE(::access(dir.File("elsewhere").c_str(), F_OK), 0) << "the link was followed";
    }
    {
        TempDir dir;
        const std::string folder = dir.File(".kalmeno");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::mkfifo((folder + "/kalmeno.lock").c_str(), 0666), 0);
        DataFolder data(folder.c_str());
        EXPECT_FALSE(data.Lock());
        EXPECT_NE(data.LockFailure().find("nie jest zwykłym plikiem"), std::string::npos);
    }
    {
        TempDir dir;
        WriteBytes(dir.File(".kalmeno"), "plik");
        DataFolder data(dir.File(".kalmeno").c_str());
        EXPECT_FALSE(data.Lock());
        EXPECT_NE(data.LockFailure().find("jest plikiem, a nie katalogiem"), std::string::npos);
        EXPECT_EQ(data.LockFailure().find("już uruchomione"), std::string::npos);
    }
    {
        TempDir dir;
        const std::string folder = dir.File(".kalmeno");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        DataFolder first(folder.c_str());
        DataFolder second(folder.c_str());
        ASSERT_TRUE(first.Lock());
        EXPECT_FALSE(second.Lock());
        EXPECT_EQ(second.LockFailure(), "Kalmeno jest już uruchomione w tym katalogu.");
    }
}

// A data folder the user may not enter, told as that and not as another copy running. The
// tests run as root, whom permissions do not stop: the lock is tried by a child process that
// has become nobody.
TEST(NonRegularFilesTest, ADataFolderTheUserMayNotEnterIsToldAsSuch) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    const std::string folder = dir.File(".kalmeno");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0); // root's, closed to others
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string said = "could not become nobody";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            DataFolder data(folder.c_str());
            said = data.Lock() ? "locked" : data.LockFailure();
        }
        (void)!::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
        said.append(chunk, size_t(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(said.find("nie ma dostępu"), std::string::npos) << said;
    EXPECT_EQ(said.find("już uruchomione"), std::string::npos) << said;
}

// By identity, not by spelling: "./a.fvt", "a.fvt", a hard or symbolic link to it are one
// file; a file in the data folder, new or old, at any depth and by any path, is refused.
TEST(NonRegularFilesTest, AnExportRefusesItsInputAndTheDataFolderByIdentity) {
    WorkingDir work;
    WriteBytes("a.fvt", "FVAT");
    ASSERT_EQ(::link("a.fvt", "hard.fvt"), 0);
    ASSERT_EQ(::symlink("a.fvt", "soft.fvt"), 0);
    ASSERT_EQ(::mkdir("sub", 0777), 0);
    WriteBytes(".kalmeno/config.dat", kStore);
    WriteBytes(".kalmeno/archiwum/fvat_00001_2026.fvt", "FVAT");
    ASSERT_EQ(::symlink(".kalmeno/archiwum", "archive-link"), 0);
    ASSERT_EQ(::symlink(".kalmeno/config.dat", "config-link.xml"), 0);
    struct Case {
        const char* output;
        const char* input;
        const char* refusal; // a part of the sentence, or "" when it may be written
    };
    const Case cases[] = {
        {"a.fvt", "a.fvt", "ten sam plik co faktura"},
        {"./a.fvt", "a.fvt", "ten sam plik co faktura"},
        {"sub/../a.fvt", "./a.fvt", "ten sam plik co faktura"},
        {"hard.fvt", "a.fvt", "ten sam plik co faktura"},
        {"soft.fvt", "a.fvt", "ten sam plik co faktura"},
        {".kalmeno/config.dat", "a.fvt", "katalogu danych programu"},
        {".kalmeno/nowy.pdf", "a.fvt", "katalogu danych programu"},
        {".kalmeno/archiwum/fvat_00001_2026.fvt", nullptr, "katalogu danych programu"},
        {"archive-link/nowy.xml", nullptr, "katalogu danych programu"},
        {"config-link.xml", nullptr, "katalogu danych programu"},
        {"./.kalmeno/../.kalmeno/x.pdf", nullptr, "katalogu danych programu"},
        {"b.pdf", "a.fvt", ""},
        {"sub/a.fvt", "a.fvt", ""},
        {"a.fvt", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string refused = RefusedExportTarget(c.output, c.input);
        if (*c.refusal == '\0')
            EXPECT_EQ(refused, "");
        else
            EXPECT_NE(refused.find(c.refusal), std::string::npos) << refused;
    }
}

// Outside 1 ... 99999999 the next number is damaged data: the member keeps its value, the
// items after it are still read.
TEST(NonRegularFilesTest, ANextNumberOutOfRangeInTheFileIsDamaged) {
    TempDir dir;
    struct Case {
        unsigned stored;
        FileState state;
        int number;
    };
    const Case cases[] = {
        {1, FileState::Loaded, 1},
        {99999999, FileState::Loaded, 99999999},
        {0, FileState::Damaged, 5},
        {100000000, FileState::Damaged, 5},
        {0x7FFFFFFFu, FileState::Damaged, 5},
        {0x80000000u, FileState::Damaged, 5},
        {0xFFFFFFFFu, FileState::Damaged, 5}, // -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteBytes(dir.File("config.dat"),
                   DataFile("conf", 1, "fNum" + Word(c.stored) + Item("sNaz", "Firma")));
        KLConfig config;
        config.fNum = 5;
        EXPECT_EQ(config.Read(dir.File("config.dat").c_str()), c.state);
        EXPECT_EQ(config.fNum, c.number);
        EXPECT_STREQ(config.sNaz.data, "Firma");
    }
}

} // namespace

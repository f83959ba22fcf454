/*
 * Replaces a file by filling a temporary sibling and renaming it over the target, so that a reader
 * of the name meets either the old content or the new. WriteFileAtomically checks the target's
 * kind first, then takes the shared lock, creates, writes, syncs and renames. Failures travel as
 * errno values, which WriteFailureReason turns into Polish text.
 */
#include "core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// write may take only part of the bytes: if it takes 4 of 10, the loop goes on with the remaining
// 6. On false, errno tells the caller why.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns zero sets no errno, so one is set here; otherwise the caller
            // could report a stale value.
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// Created with O_EXCL, so no other file is ever overwritten, and the umask applies as it
// would to a plain new file.
int CreateTemporary(const std::string& path, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process number, the running counter and the attempt vary the name. A clash is still
        // possible, since only the low 24 bits reach it, hence the retries.
        const unsigned seed = (unsigned(::getpid()) * 2654435761u) ^
                              (counter.fetch_add(1) * 40503u) ^ unsigned(attempt);
        name = AtomicTemporaryName(path, seed);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes the rename durable. A file system that cannot sync a directory still has the new
// file in place, so that is no failure of the write.
void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For "a/b.fvt" this gives "a", for "/b.fvt" the root "/", and for "b.fvt" the working
    // directory.
    const std::string dir =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const char* WriteFailureReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "brak uprawnień do zapisu";
    case ENOENT:
    case ENOTDIR:
        return "nie ma takiego katalogu";
    case ENOSPC:
    case EDQUOT:
        return "brak miejsca na dysku";
    case EROFS:
        return "dysk tylko do odczytu";
    case EISDIR:
        return "to jest katalog";
    case ELOOP:
        return "to jest dowiązanie symboliczne, a nie zwykły plik";
    case ENXIO:
        return "to jest urządzenie, a nie zwykły plik";
    case EPIPE:
        return "to jest potok (FIFO), a nie zwykły plik";
    case ENOTSOCK:
        return "to jest gniazdo, a nie zwykły plik";
    case ENAMETOOLONG:
        return "za długa nazwa pliku";
    default:
        return "błąd zapisu";
    }
}

int TargetKindError(const char* path) {
    struct stat info;
    // lstat looks at a link itself instead of following it. A failed lstat also gives 0, which
    // leaves the error to the later open.
    if (!path || ::lstat(path, &info) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return 0;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    if (S_ISFIFO(info.st_mode))
        return EPIPE;
    if (S_ISSOCK(info.st_mode))
        return ENOTSOCK;
    return ENXIO; // a character or block device
}

const char* FileKindWords(unsigned mode) {
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "to jest katalog";
    if (S_ISLNK(mode))
        return "to jest dowiązanie symboliczne";
    if (S_ISFIFO(mode))
        return "to jest potok (FIFO)";
    if (S_ISSOCK(mode))
        return "to jest gniazdo";
    return "to jest urządzenie";
}

std::shared_mutex& TemporariesLock() {
    static std::shared_mutex lock;
    return lock;
}

std::string AtomicTemporaryName(const std::string& path, unsigned number) {
    char suffix[16];
    // The mask keeps the number to six digits: 0x1ABCDEF becomes ".tmpabcdef", ten characters and
    // the closing zero, within the 16.
    std::snprintf(suffix, sizeof suffix, ".tmp%06x", number & 0xFFFFFFu);
    return path + suffix;
}

bool WriteFileAtomically(const char* path, std::initializer_list<std::string_view> pieces,
                         int& error) {
    error = 0;
    if (!path || !*path) {
        error = ENOENT;
        return false;
    }
    const std::string target(path);
    error = TargetKindError(path);
    if (error != 0)
        return false;
    struct stat old;
    const bool exists = ::lstat(path, &old) == 0;
    // From the temporary's making to its rename, the removal of leftovers keeps off it.
    std::shared_lock<std::shared_mutex> writing(TemporariesLock());
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // The mode given to open is cut by the umask, so the old permissions have to be set
    // explicitly.
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    bool ok = true;
    for (std::string_view piece : pieces)
        if (ok && !WriteAll(fd, piece))
            ok = false;
    // Synced before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Taken before close, which may overwrite errno.
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectoryOf(target);
    return true;
}

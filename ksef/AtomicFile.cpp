#include "ksef/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// "<path>.tmpXXXXXX" created with O_EXCL, so no other file is ever overwritten and the umask
// applies as it would to a plain new file.
int CreateTemporary(const std::string& path, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned seed = (unsigned(::getpid()) * 2654435761u) ^
                              (counter.fetch_add(1) * 40503u) ^ unsigned(attempt);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%06x", seed & 0xFFFFFFu);
        name = path + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes the rename durable; a file system that cannot sync a directory still has the new
// file in place, so that is no failure of the write.
void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteFileAtomically(const char* path, const std::string& bytes, int& error) {
    error = 0;
    if (!path || !*path) {
        error = ENOENT;
        return false;
    }
    const std::string target(path);
    struct stat old;
    const bool exists = ::stat(path, &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        error = EISDIR;
        return false;
    }
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // Rewriting a file keeps its permissions.
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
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

#include "data/DataSaver.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int InitialCapacity = 10240;
constexpr int Spare = 1024;
constexpr size_t HeaderSize = 12;

void PutWord(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

bool WriteAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Creates "<path>.tmpXXXXXX" next to the target with O_EXCL, so that the umask applies to a
// new file as it would with a plain fopen, and no other file is ever overwritten.
int CreateTemporary(const std::string& path, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned seed = (unsigned(::getpid()) * 2654435761u) ^
                              (counter.fetch_add(1) * 40503u) ^ unsigned(attempt);
        name = DataSaver::TemporaryName(path, seed);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes the rename itself durable. Some file systems cannot sync a directory; the new file
// is in place by then, so that is not a failure of the save.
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

// The start-up of the program recognises what a killed save left by this pattern.
std::string DataSaver::TemporaryName(const std::string& path, unsigned number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp%06x", number & 0xFFFFFFu);
    return path + suffix;
}

DataSaver::DataSaver()
    : buffer(new (std::nothrow) unsigned char[InitialCapacity]),
      capacity(buffer ? InitialCapacity : 0), length(0), failed(buffer == nullptr) {}

DataSaver::~DataSaver() {
    delete[] buffer;
}

void DataSaver::Realloc(int size) {
    if (size < capacity)
        return;
    unsigned char* grown = new (std::nothrow) unsigned char[size];
    if (!grown) {
        failed = true;
        return;
    }
    if (length > 0)
        std::memcpy(grown, buffer, length);
    delete[] buffer;
    buffer = grown;
    capacity = size;
}

// The buffer at least doubles at each growth, so a body of any size is copied a bounded
// number of times in all (a fixed step would copy it again every step: a save of 100,000
// goods took seconds). The bytes of the file do not depend on the capacity.
void DataSaver::CheckSize(int count) {
    if (count < 0 || count > INT_MAX - Spare - length) {
        failed = true;
        return;
    }
    const int need = length + count;
    if (need < capacity)
        return;
    long long grown = static_cast<long long>(capacity) * 2;
    if (grown < static_cast<long long>(need) + Spare)
        grown = static_cast<long long>(need) + Spare;
    if (grown > INT_MAX)
        grown = INT_MAX;
    Realloc(int(grown));
}

void DataSaver::AddDword(unsigned value) {
    CheckSize(4);
    if (failed)
        return;
    PutWord(buffer + length, value);
    length += 4;
}

void DataSaver::AddString(unsigned tag, const KLString& text) {
    AddDword(tag);
    AddDword(unsigned(text.length));
    CheckSize(text.length);
    if (failed)
        return;
    if (text.length > 0)
        std::memcpy(buffer + length, text.data, text.length);
    length += text.length;
}

// The file is written under a temporary name in the same directory, synced, and renamed over
// the target, so a crash, a kill or a full disk during the save leaves the previous file
// whole. False when the body is incomplete or any step up to the rename fails; the temporary
// file is then removed.
void DataSaver::PutHeader(unsigned char* header, unsigned magic, unsigned version) const {
    PutWord(header, magic);
    PutWord(header + 4, version);
    PutWord(header + 8, unsigned(length));
}

bool DataSaver::SaveToMemory(unsigned magic, unsigned version, std::string& file) const {
    if (failed)
        return false;
    unsigned char header[HeaderSize];
    PutHeader(header, magic, version);
    file.assign(reinterpret_cast<const char*>(header), HeaderSize);
    file.append(reinterpret_cast<const char*>(buffer), size_t(length));
    return true;
}

bool DataSaver::SaveToFile(unsigned magic, unsigned version, const char* path) {
    if (failed || !path || !*path)
        return false;
    const std::string target(path);
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return false;

    // Rewriting a file keeps its permissions.
    struct stat old;
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    unsigned char header[HeaderSize];
    PutHeader(header, magic, version);
    bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, buffer, size_t(length)) &&
              ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncDirectoryOf(target);
    return true;
}

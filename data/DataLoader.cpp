#include "data/DataLoader.h"

#include "core/BulkMemory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned GetWord(const unsigned char* at) {
    return (unsigned(at[0]) << 24) | (unsigned(at[1]) << 16) | (unsigned(at[2]) << 8) |
           unsigned(at[3]);
}

constexpr std::size_t HeaderSize = 12;

// Reads until `wanted` bytes are in or the file ends; false on a read error.
bool ReadFully(int fd, unsigned char* bytes, std::size_t wanted, std::size_t& got) {
    got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        got += std::size_t(n);
    }
    return true;
}
constexpr std::size_t MappedSize = 1 << 20;

} // namespace

DataLoader::DataLoader()
    : buffer(nullptr), length(0), position(0), magic(0), version(0), pastEnd(false),
      state(FileState::Missing) {}

DataLoader::~DataLoader() {
    FreeBuffer();
}

// A large body gets pages of its own (BulkMemory).
bool DataLoader::AllocateBuffer(std::size_t size) {
    if (size >= MappedSize) {
        buffer = static_cast<unsigned char*>(MapBulk(size));
        mappedSize = buffer ? size : 0;
        return buffer != nullptr;
    }
    buffer = new (std::nothrow) unsigned char[size];
    mappedSize = 0;
    return buffer != nullptr;
}

void DataLoader::FreeBuffer() {
    if (borrowed) {
        // another loader's bytes
    } else if (buffer && mappedSize > 0) {
        UnmapBulk(buffer, mappedSize);
    } else {
        delete[] buffer;
    }
    buffer = nullptr;
    mappedSize = 0;
    borrowed = false;
}

void DataLoader::Reset() {
    FreeBuffer();
    length = 0;
    position = 0;
    pastEnd = false;
    state = FileState::Missing;
}

// A file shorter than its header or than the body length it announces is refused whole,
// before anything is allocated: a damaged file never gets a buffer larger than itself.
bool DataLoader::AcceptHeader(unsigned wanted, const unsigned char* header, std::size_t headerBytes,
                              unsigned long long fileSize) {
    if (headerBytes < 4) {
        state = FileState::Foreign;
        return false;
    }
    magic = GetWord(header);
    if (magic != wanted) {
        state = FileState::Foreign;
        return false;
    }
    state = FileState::Damaged;
    if (headerBytes < HeaderSize)
        return false;
    version = GetWord(header + 4);
    const unsigned bodyLength = GetWord(header + 8);
    if (bodyLength > unsigned(INT_MAX) || fileSize < HeaderSize ||
        static_cast<unsigned long long>(bodyLength) > fileSize - HeaderSize)
        return false;
    // One spare byte, so that an empty body still has a buffer.
    if (!AllocateBuffer(std::size_t(bodyLength) + 1))
        return false;
    length = int(bodyLength);
    return true;
}

// Opened without waiting (a FIFO or a device never holds the start-up) and without following
// a symbolic link; only a regular file is read. Only a name that is not there is missing.
bool DataLoader::Load(unsigned wanted, const char* path) {
    Reset();
    if (!path)
        return false;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            state = FileState::Unreadable;
        return false;
    }
    struct stat info;
    bool ok = false;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        state = FileState::Unreadable;
    } else {
        unsigned char header[HeaderSize];
        std::size_t got = 0;
        if (!ReadFully(fd, header, HeaderSize, got)) {
            state = FileState::Unreadable;
        } else if (AcceptHeader(wanted, header, got,
                                static_cast<unsigned long long>(info.st_size))) {
            std::size_t body = 0;
            if (!ReadFully(fd, buffer, std::size_t(length), body)) {
                FreeBuffer();
                length = 0;
                state = FileState::Unreadable;
            } else if (body == std::size_t(length)) {
                ok = true;
            } else {
                // Shorter than it was a moment ago: not a whole file.
                FreeBuffer();
                length = 0;
                state = FileState::Damaged;
            }
        }
    }
    ::close(fd);
    if (ok)
        state = FileState::Loaded;
    return ok;
}

bool DataLoader::LoadFromMemory(unsigned wanted, const void* bytes, std::size_t size) {
    Reset();
    if (!bytes && size > 0)
        return false;
    const auto* all = static_cast<const unsigned char*>(bytes);
    const std::size_t headerBytes = size < HeaderSize ? size : HeaderSize;
    if (!AcceptHeader(wanted, all, headerBytes, size))
        return false;
    if (length > 0)
        std::memcpy(buffer, all + HeaderSize, std::size_t(length));
    state = FileState::Loaded;
    return true;
}

void DataLoader::ReadPartOf(const DataLoader& whole, int at) {
    Reset();
    buffer = whole.buffer;
    borrowed = true;
    length = whole.length;
    position = at < 0 ? 0 : (at > length ? length : at);
    magic = whole.magic;
    version = whole.version;
    state = whole.state;
    skipTexts = false;
}

unsigned DataLoader::GetDword() {
    if (!buffer || position < 0 || position > length || length - position < 4) {
        position = length;
        pastEnd = true;
        return 0;
    }
    const unsigned value = GetWord(buffer + position);
    position += 4;
    return value;
}

KLString DataLoader::GetString() {
    KLString text;
    GetString(text);
    return text;
}

void DataLoader::GetString(KLString& text) {
    const unsigned textLength = GetDword();
    if (textLength > unsigned(length - position)) {
        position = length;
        pastEnd = true;
        if (!skipTexts)
            text.Assign("", 0);
        return;
    }
    if (skipTexts) {
        position += int(textLength);
        return;
    }
    // The text stops at a NUL inside its bytes; the position still moves past all of them.
    // (Past the end the length word reads as 0, which gives the empty text.)
    text.Assign(reinterpret_cast<const char*>(buffer + position), int(textLength));
    position += int(textLength);
}

#include "data/DataLoader.h"

#include "core/BulkMemory.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned GetWord(const unsigned char* at) {
    return (unsigned(at[0]) << 24) | (unsigned(at[1]) << 16) | (unsigned(at[2]) << 8) |
           unsigned(at[3]);
}

constexpr std::size_t HeaderSize = 12;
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

bool DataLoader::Load(unsigned wanted, const char* path) {
    Reset();
    if (!path)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;

    bool ok = false;
    struct stat info;
    if (::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
        unsigned char header[HeaderSize];
        const std::size_t got = std::fread(header, 1, HeaderSize, file);
        if (AcceptHeader(wanted, header, got, static_cast<unsigned long long>(info.st_size))) {
            if (std::fread(buffer, 1, std::size_t(length), file) == std::size_t(length)) {
                ok = true;
            } else {
                // Shorter than it was a moment ago, or a read error: not a whole file.
                FreeBuffer();
                length = 0;
                state = FileState::Damaged;
            }
        }
    } else {
        state = FileState::Foreign; // a directory or a device is no file of ours
    }
    std::fclose(file);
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

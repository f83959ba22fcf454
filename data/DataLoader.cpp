#include "data/DataLoader.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

unsigned GetWord(const unsigned char* at) {
    return (unsigned(at[0]) << 24) | (unsigned(at[1]) << 16) | (unsigned(at[2]) << 8) |
           unsigned(at[3]);
}

} // namespace

DataLoader::DataLoader()
    : buffer(nullptr), length(0), position(0), magic(0), version(0), pastEnd(false) {}

DataLoader::~DataLoader() {
    delete[] buffer;
}

// A file shorter than its header or than the body length it announces is refused whole,
// before anything is allocated: a damaged file never gets a buffer larger than itself.
bool DataLoader::Load(unsigned wanted, const char* path) {
    delete[] buffer;
    buffer = nullptr;
    length = 0;
    position = 0;
    pastEnd = false;
    if (!path)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;

    bool ok = false;
    struct stat info;
    unsigned char header[12];
    if (::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
        std::fread(header, 1, 4, file) == 4) {
        magic = GetWord(header);
        if (magic == wanted && std::fread(header + 4, 1, 8, file) == 8) {
            version = GetWord(header + 4);
            const unsigned bodyLength = GetWord(header + 8);
            const long long available = static_cast<long long>(info.st_size) - 12;
            if (bodyLength <= unsigned(INT_MAX) &&
                static_cast<long long>(bodyLength) <= available) {
                // One spare byte, so that an empty body still has a buffer.
                buffer = new (std::nothrow) unsigned char[bodyLength + 1];
                if (buffer && std::fread(buffer, 1, bodyLength, file) == bodyLength) {
                    length = int(bodyLength);
                    ok = true;
                } else {
                    delete[] buffer;
                    buffer = nullptr;
                }
            }
        }
    }
    std::fclose(file);
    return ok;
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
    const unsigned textLength = GetDword();
    if (position == length && textLength == 0)
        return KLString(); // an empty text, or the length word itself was past the end
    if (textLength > unsigned(length - position)) {
        position = length;
        pastEnd = true;
        return KLString();
    }
    // The text stops at a NUL inside its bytes; the position still moves past all of them.
    const size_t used = strnlen(reinterpret_cast<const char*>(buffer + position), textLength);
    char* text = new char[used + 1];
    std::memcpy(text, buffer + position, used);
    text[used] = '\0';
    KLString result(text);
    delete[] text;
    position += int(textLength);
    return result;
}

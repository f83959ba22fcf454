#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

std::string Directory() {
    static const std::string dir = [] {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "kalmeno-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return std::string(".");
        // Removed when the run ends normally; a crashed run leaves it for inspection.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern;
    }();
    return dir;
}

} // namespace

std::string FuzzPath(const char* name) {
    return Directory() + "/" + name;
}

std::string WriteFuzzFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzPath(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !ok)
        return std::string();
    return path;
}

void FuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

bool replayingEveryPath = false;

// Eight bytes a step, mixed so that the low bits (which pick one in n) depend on every byte:
// the pdf target hashes each of its inputs of up to 4 KB.
unsigned InputHash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325u ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
        hash ^= hash >> 31;
    }
    for (; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3u;
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9u;
    hash ^= hash >> 32;
    return unsigned(hash);
}

bool OneIn(unsigned n, const std::uint8_t* data, std::size_t size) {
    return replayingEveryPath || InputHash(data, size) % n == 0;
}

#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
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

unsigned InputHash(const std::uint8_t* data, std::size_t size) {
    unsigned hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

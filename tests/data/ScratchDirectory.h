#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh directory under /tmp for one test, removed with everything in it afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char name[] = "/tmp/kalmeno-test-XXXXXX";
        const char* made = mkdtemp(name);
        path = made ? made : "";
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }

    // Names in the directory, to show that a save leaves no temporary file behind.
    int CountEntries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path))
            ++n;
        return n;
    }

    std::string path;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A big-endian word as it stands in a data file, written out by hand so that fixtures do not
// depend on the code under test.
inline std::string Word(unsigned value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

// The 12-byte header of a tagged data file followed by its body.
inline std::string DataFile(const std::string& magic, unsigned version, const std::string& body) {
    return magic + Word(version) + Word(unsigned(body.size())) + body;
}

// A tagged string item.
inline std::string Item(const std::string& tag, const std::string& text) {
    return tag + Word(unsigned(text.size())) + text;
}

#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    // In memory, where the system has a RAM file system: for tests that write a file
    // thousands of times.
    enum Place { Disk, Memory };

    explicit TempDir(Place place = Disk) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        if (place == Memory && std::filesystem::is_directory("/dev/shm", error) &&
            ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "kalmeno-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

// Makes a temporary directory the working directory for one test, with the data and archive
// directories the program expects, and goes back afterwards.
class WorkingDir {
public:
    WorkingDir() : previous(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir.path / ".kalmeno" / "archiwum");
        std::filesystem::current_path(dir.path);
    }
    ~WorkingDir() { std::filesystem::current_path(previous); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

    TempDir dir;
    std::filesystem::path previous;
};

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

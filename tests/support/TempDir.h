#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// A fresh directory under the system's temporary directory for one test, removed with
// everything in it afterwards.
class TempDir {
public:
    // In memory, where the system has a RAM file system: for tests that write a file
    // thousands of times.
    enum Place { Disk, Memory };

    explicit TempDir(Place place = Disk) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (place == Memory && std::filesystem::is_directory("/dev/shm", error) &&
            ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = (base / "kalmeno-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir() {
        if (path.empty())
            return;
        // A test may have taken away the write permission to make a save fail.
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }

    // Names in the directory, to show that a save leaves no temporary file behind.
    int CountEntries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path))
            ++n;
        return n;
    }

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

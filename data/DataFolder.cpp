#include "data/DataFolder.h"

#include "core/AtomicFile.h"
#include "data/DataSaver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's own files in the data folder, and the invoice files of the archive folder.
const char* const kOwnFiles[] = {"towary.dat", "kontrahenci.dat", "kodypocztowe.dat", "config.dat"};

bool IsInvoiceFileName(const std::string& name) {
    return name.size() > 9 && name.compare(0, 5, "fvat_") == 0 &&
           name.compare(name.size() - 4, 4, ".fvt") == 0;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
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

// Opened as the loader opens a data file: without waiting, without following a link, and
// only a regular file is read.
bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char chunk[65536];
    while (ok) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        bytes.append(chunk, size_t(got));
    }
    ::close(fd);
    return ok;
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

DataFolder::DataFolder(const char* folder) : path(folder ? folder : "."), lockFd(-1) {}

DataFolder::~DataFolder() {
    if (lockFd >= 0)
        ::close(lockFd); // drops the lock
}

// flock, not fcntl: its lock belongs to the open file, so two copies conflict even inside one
// process, and closing some other descriptor of the file does not drop it. The lock file
// itself stays: removing it would let a copy lock a new file while another holds the old one.
// A folder the user may only read (a read-only medium, a backup) is still locked, through the
// lock file opened for reading or, when there is none, through the folder itself: flock needs
// no write access, so such a folder is opened and only its saves fail, each told as it fails.
bool DataFolder::Lock() {
    if (lockFd >= 0)
        return true;
    lockError = 0;
    const std::string name = path + "/kalmeno.lock";
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | Flags, 0666);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        fd = ::open(name.c_str(), O_RDONLY | Flags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        lockError = errno;
        return false;
    }
    // A FIFO or a device by that name is no lock file of ours (O_NOFOLLOW has refused a link).
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        lockError = ENXIO;
        return false;
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        lockError = errno;
        ::close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

std::string DataFolder::LockFailure() const {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return "„" + path +
               "” w tym katalogu jest plikiem, a nie katalogiem danych programu. Zmień nazwę "
               "tego pliku albo uruchom program w innym katalogu.";
    switch (lockError) {
    case EWOULDBLOCK:
        return "Kalmeno jest już uruchomione w tym katalogu.";
    case EACCES:
    case EPERM:
        return "Do katalogu danych „" + path +
               "” nie ma dostępu (brak uprawnień do wejścia do niego). Nadaj sobie prawo "
               "dostępu albo uruchom program w innym katalogu.";
    case ELOOP:
        return "Plik blokady „" + path +
               "/kalmeno.lock” jest dowiązaniem symbolicznym: program go nie użyje, aby nie "
               "utworzyć pliku gdzie indziej. Usuń to dowiązanie i uruchom program ponownie.";
    case ENXIO:
        return "„" + path +
               "/kalmeno.lock” nie jest zwykłym plikiem blokady. Usuń go i uruchom program "
               "ponownie.";
    case ENOENT:
        return "Nie można utworzyć katalogu danych „" + path +
               "” (brak uprawnień do zapisu w tym katalogu). Uruchom program w innym katalogu.";
    default:
        return "Nie można otworzyć katalogu danych „" + path + "”: " + std::strerror(lockError) +
               ".";
    }
}

std::string DataFolder::UnreadableReason(const std::string& file) {
    struct stat info;
    if (::lstat(file.c_str(), &info) != 0)
        return "nie można go otworzyć";
    if (const char* kind = FileKindWords(info.st_mode))
        return std::string(kind) + ", a nie zwykły plik";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES || errno == EPERM
                   ? "brak uprawnień do odczytu"
                   : std::string("błąd odczytu: ") + std::strerror(errno);
    ::close(fd);
    return "błąd odczytu";
}

bool DataFolder::IsTemporaryOf(const std::string& name, const std::string& target) {
    constexpr size_t SuffixLength = 10; // ".tmp" and six hexadecimal digits
    if (name.size() != target.size() + SuffixLength || name.compare(0, target.size(), target) != 0)
        return false;
    if (name.compare(target.size(), 4, ".tmp") != 0)
        return false;
    for (size_t i = target.size() + 4; i < name.size(); ++i)
        if (!std::strchr("0123456789abcdef", name[i]) || name[i] == '\0')
            return false;
    return true;
}

std::vector<std::string> DataFolder::RemoveLeftoverTemporaries() {
    std::vector<std::string> removed;
    if (lockFd < 0)
        return removed; // another copy's save may be under way
    // And this copy's own saves wait meanwhile.
    std::unique_lock<std::shared_mutex> alone(TemporariesLock());
    const std::string archive = path + "/archiwum";
    for (const std::string& dir : {path, archive}) {
        DIR* listing = ::opendir(dir.c_str());
        if (!listing)
            continue;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing))
            names.emplace_back(entry->d_name);
        ::closedir(listing);
        for (const std::string& name : names) {
            bool ours = false;
            if (dir == path) {
                for (const char* own : kOwnFiles)
                    ours = ours || IsTemporaryOf(name, own);
            } else if (name.size() > 10) {
                const std::string target = name.substr(0, name.size() - 10);
                ours = IsInvoiceFileName(target) && IsTemporaryOf(name, target);
            }
            if (!ours)
                continue;
            const std::string full = dir + "/" + name;
            struct stat info;
            if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::unlink(full.c_str()) == 0)
                removed.push_back(full);
        }
    }
    return removed;
}

std::string DataFolder::KeepDamagedCopy(const std::string& original) {
    std::string bytes;
    if (!ReadWhole(original, bytes))
        return std::string();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = original + ".uszkodzony-" + stamp;
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string copy = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(copy.c_str());
            return std::string();
        }
        SyncDirectory(DirectoryOf(copy));
        return copy;
    }
    return std::string();
}

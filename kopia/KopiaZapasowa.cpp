/*
 * Packs a data folder into a gzip-compressed tar held in memory, and unpacks such an archive into
 * a new data folder. Zapisz has Utworz build the whole archive, writes it out and then notes the
 * date in the data folder, which the reminder reads later. Przywroc works in two stages: it reads
 * and checks the whole archive in memory against its manifest, then writes a staging folder, syncs
 * it and renames it into place. Failures come back as false with a text in `problem`.
 */
#include "kopia/KopiaZapasowa.h"

#include "core/AtomicFile.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kopia {

namespace {

namespace fs = std::filesystem;

// The name lies outside ".kalmeno", so SafePath refuses it for a later entry: the manifest is
// accepted only as the first one.
constexpr const char* kManifest = "KALMENO-KOPIA.txt";
// Przywroc compares the manifest's first line with this text exactly, so changing it makes
// existing copies be refused as foreign.
constexpr const char* kManifestHead = "Kalmeno: kopia zapasowa danych, wersja 1";
// Paths in the archive start with this name whatever the folder given as `dataDir` is called.
constexpr const char* kTop = ".kalmeno";
constexpr const char* kNote = "kopia-zapasowa";
// Nothing a firm keeps comes near these; a larger file is no copy of ours.
constexpr std::uint64_t kMaxCopy = std::uint64_t(8) << 30;

// archive_free serves archives opened for reading and for writing alike, and closes one still
// open, so the early returns need no clean-up.
struct ArchiveFree {
    void operator()(archive* a) const { archive_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveFree>;
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;

// One file of the copy, held whole in memory, both when packing and when restoring.
struct Plik {
    std::string path; // ".kalmeno/…"
    std::string bytes;
    mode_t mode = 0600;
    time_t mtime = 0;
};

// Two lower-case digits a byte, high half first: 0xAF gives "af". Digests are compared as text on
// restore, so the case of the letters must stay the same.
std::string Hex(const unsigned char* bytes, unsigned length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return Hex(digest, length);
}

// A temporary file a killed save leaves: its target's name, ".tmp" and six hexadecimal digits.
bool IsTemporary(const std::string& name) {
    // The suffix takes 4 + 6 = 10 characters, and one more is needed for the target's name:
    // "a.tmp0f3c21" is a temporary, ".tmp0f3c21" alone is not.
    if (name.size() <= 10 || name.compare(name.size() - 10, 4, ".tmp") != 0)
        return false;
    return name.find_first_not_of("0123456789abcdef", name.size() - 6) == std::string::npos;
}

// Reads a file whole and takes its type, size, mode and time from the open descriptor, so that
// they belong to the very file being read. O_NOFOLLOW refuses a symbolic link as the last part of
// the path, and O_NONBLOCK keeps the open from waiting on a named pipe before fstat can turn it
// down.
bool ReadRegular(const std::string& path, std::string& bytes, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        // A read may give fewer bytes than asked for, so it goes on until the size from fstat is
        // reached. A file that shrank meanwhile ends early and counts as a failure.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ok = got == bytes.size();
    }
    ::close(fd);
    return ok;
}

// The write callback libarchive calls with each finished block; `out` is the string handed to
// archive_write_open. An exception must not pass through the C library, so running out of memory
// is told as -1, which libarchive takes as a write error.
la_ssize_t Append(archive*, void* out, const void* data, size_t size) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    } catch (...) {
        return -1;
    }
    return la_ssize_t(size);
}

// Whether the bytes are one whole gzip stream, its trailer's checksum and length matching what
// it holds: a copy cut anywhere, even in its last bytes, is not whole.
bool WholeGzip(const std::string& bytes) {
    // Adding 16 to the window bits makes zlib accept a gzip wrapper only and check its trailer.
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    // The unpacked bytes are overwritten round after round: only the stream's end matters here, so
    // the check needs 64 KiB however much the copy holds.
    unsigned char sink[1 << 16];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        r = inflate(&z, Z_NO_FLUSH);
    }
    // Input that runs out too early ends the loop with an error code instead of Z_STREAM_END;
    // bytes left over after the stream are refused too.
    const bool whole = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

// The two bytes every gzip stream starts with. They separate the two refusals in Przywroc: without
// them the file is foreign, with them but not whole it is a damaged copy.
bool IsGzip(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// Declared ahead because Przywroc needs it to name the folder it sets aside.
std::string TimeText(std::time_t when, const char* format);

// Returns false so that a caller can set the reason and leave in one statement.
bool Fail(std::string& problem, const std::string& text) {
    problem = text;
    return false;
}

// A path of a copy that may be written: ".kalmeno" and what lies under it, without "..",
// empty or "." parts, and without characters a name of ours never has.
bool SafePath(const std::string& path) {
    // The slash belongs to the prefix: ".kalmeno/a" passes while ".kalmeno2/a" does not.
    if (path != kTop && path.rfind(std::string(kTop) + "/", 0) != 0)
        return false;
    // ".kalmeno//a" gives an empty part and is refused. A single slash at the end gives none, so
    // ".kalmeno/archiwum/" passes, the form tar commonly uses for directories.
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..")
            return false;
    // The manifest holds one file a line, so a newline in a path would break its line in two.
    return path.find('\0') == std::string::npos && path.find('\n') == std::string::npos &&
           path.find('\\') == std::string::npos;
}

} // namespace

// Reads every file before it starts the archive, because the manifest goes first and needs the
// size and digest of each. The archive and the files' contents are thus in memory together.
bool Utworz(const std::string& dataDir, std::string& out, Wynik& wynik, std::string& problem) {
    wynik = Wynik();
    out.clear();
    std::error_code error;
    // The status is that of the name itself: a symbolic link to a data folder is refused.
    if (!fs::is_directory(fs::symlink_status(dataDir, error)))
        return Fail(problem, "Nie ma katalogu danych „" + dataDir + "”.");
    std::vector<Plik> files;
    std::vector<std::string> folders;
    // With no options the walk does not enter directories behind symbolic links.
    fs::recursive_directory_iterator walk(dataDir, fs::directory_options::none, error);
    if (error)
        return Fail(problem, "Nie można odczytać katalogu danych „" + dataDir +
                                 "”: " + error.message() + ".");
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            return Fail(problem, "Nie można odczytać katalogu danych „" + dataDir +
                                     "”: " + error.message() + ".");
        // With `dataDir` "/srv/.kalmeno", the file "/srv/.kalmeno/archiwum/a.xml" goes into the
        // copy as ".kalmeno/archiwum/a.xml".
        const fs::path relative = it->path().lexically_relative(dataDir);
        const std::string name = it->path().filename().string();
        const std::string inCopy = std::string(kTop) + "/" + relative.generic_string();
        const fs::file_status status = it->symlink_status(error);
        // Only the lock file directly in the data folder is left out; a file of that name deeper
        // down is copied.
        if (it.depth() == 0 && name == "kalmeno.lock")
            continue;
        if (fs::is_directory(status)) {
            folders.push_back(inCopy);
            continue;
        }
        // Links, pipes and the like are reported to the caller, as are files whose path a restore
        // would refuse. Temporaries are tested after this and left out without a report.
        if (!fs::is_regular_file(status) || !SafePath(inCopy)) {
            wynik.pominiete.push_back(inCopy);
            continue;
        }
        if (IsTemporary(name))
            continue;
        Plik file;
        file.path = inCopy;
        struct stat info;
        if (!ReadRegular(it->path().string(), file.bytes, info))
            return Fail(problem, "Nie można odczytać pliku „" + it->path().string() +
                                     "”: " + std::strerror(errno) + ". Kopia nie powstała.");
        // Keeps the permission bits alone, without set-user-ID, set-group-ID and sticky; a restore
        // masks them the same way.
        file.mode = info.st_mode & 0777;
        file.mtime = info.st_mtime;
        wynik.bajty += file.bytes.size();
        files.push_back(std::move(file));
    }
    // The walk gives no fixed order. Sorting makes it depend on the paths alone and puts a folder
    // before those inside it, since its path is the beginning of theirs.
    std::sort(files.begin(), files.end(),
              [](const Plik& a, const Plik& b) { return a.path < b.path; });
    std::sort(folders.begin(), folders.end());

    // A line is digest, size and path with one space between. The path comes last because it may
    // hold spaces itself: the restore splits at the first two only.
    std::string manifest = std::string(kManifestHead) + "\n";
    for (const Plik& file : files)
        manifest += Sha256Hex(file.bytes) + " " + std::to_string(file.bytes.size()) + " " +
                    file.path + "\n";

    Archive a(archive_write_new());
    if (!a || archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        // The file ends where the gzip stream ends, with no block padding after it, so that a
        // copy cut short is told by its missing trailer.
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, Append, nullptr) != ARCHIVE_OK)
        return Fail(problem, "Nie można utworzyć archiwum kopii zapasowej.");
    const time_t now = std::time(nullptr);
    // Adds one entry; null `bytes` means a directory. The size must be set before the header is
    // written, and an empty file is complete with its header alone.
    auto add = [&](const std::string& path, const std::string* bytes, mode_t mode, time_t mtime) {
        Entry entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), path.c_str());
        archive_entry_set_filetype(entry.get(), bytes ? AE_IFREG : AE_IFDIR);
        archive_entry_set_perm(entry.get(), mode);
        archive_entry_set_mtime(entry.get(), mtime, 0);
        archive_entry_set_size(entry.get(), bytes ? la_int64_t(bytes->size()) : 0);
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return false;
        return !bytes || bytes->empty() ||
               archive_write_data(a.get(), bytes->data(), bytes->size()) ==
                   la_ssize_t(bytes->size());
    };
    // The manifest must be the first entry, or Przywroc takes the file for a foreign one.
    bool ok = add(kManifest, &manifest, 0644, now) && add(kTop, nullptr, 0700, now);
    // Once an entry has failed, `ok` keeps the remaining ones from being tried, and control falls
    // through to the close.
    for (const std::string& folder : folders)
        ok = ok && add(folder, nullptr, 0700, now);
    for (const Plik& file : files)
        ok = ok && add(file.path, &file.bytes, file.mode, file.mtime);
    // Closing pushes the last blocks and the gzip trailer into `out`, so the archive is complete
    // only after it. It stands before `ok` in the condition so that it runs after a failed entry
    // too.
    ok = archive_write_close(a.get()) == ARCHIVE_OK && ok;
    if (!ok)
        return Fail(problem,
                    "Nie można utworzyć archiwum kopii zapasowej: " +
                        std::string(archive_error_string(a.get()) ? archive_error_string(a.get())
                                                                  : "błąd biblioteki") +
                        ".");
    // Counts the data files only, without folders or the manifest.
    wynik.pliki = int(files.size());
    return true;
}

bool Zapisz(const std::string& dataDir, const std::string& out, Wynik& wynik,
            std::string& problem) {
    std::error_code error;
    // Links and ".." are resolved as far as the path exists, so the place is compared by its real
    // position although the output file need not be there yet.
    const fs::path target = fs::weakly_canonical(fs::absolute(out, error), error);
    const fs::path data = fs::weakly_canonical(fs::absolute(dataDir, error), error);
    // Compares part by part. For data "/a/.kalmeno", the target "/a/.kalmeno/k.tar.gz" uses up all
    // parts of the data path and is refused; "/a/.kalmeno2/k.tar.gz" differs in the second name
    // and is allowed.
    const auto [end, _] = std::mismatch(data.begin(), data.end(), target.begin(), target.end());
    if (end == data.end())
        return Fail(problem, "Kopii zapasowej nie zapisuje się w katalogu danych („" + out +
                                 "”): wybierz plik poza nim, najlepiej na innym dysku.");
    std::string bytes;
    // The note is written after the copy, so the copy itself holds the note of the copy before it,
    // if there was one.
    if (!Utworz(dataDir, bytes, wynik, problem))
        return false;
    int writeError = 0;
    if (!WriteFileAtomically(out.c_str(), {bytes}, writeError))
        return Fail(problem, "Nie zapisano kopii zapasowej w pliku „" + out +
                                 "”: " + WriteFailureReason(writeError) + ".");
    // For the reminder at start; a copy whose date could not be noted is still a copy.
    ZapiszDateKopii(dataDir, std::time(nullptr));
    return true;
}

// Up to the comparison with the manifest nothing is written to disk, so a refusal until then
// leaves the target as it was. After that, writing goes to the staging folder until the renames at
// the end.
bool Przywroc(const std::string& in, const std::string& dir, Wynik& wynik, std::string& problem,
              bool zastap) {
    wynik = Wynik();
    std::string bytes;
    struct stat info;
    if (!ReadRegular(in, bytes, info))
        return Fail(problem,
                    "Nie można odczytać pliku kopii „" + in + "”: " + std::strerror(errno) + ".");
    const std::string foreign =
        "Plik „" + in + "” nie jest kopią zapasową Kalmeno: nic nie przywrócono.";
    const std::string broken =
        "Kopia zapasowa „" + in + "” jest uszkodzona albo niepełna: nic nie przywrócono.";

    if (!IsGzip(bytes))
        return Fail(problem, foreign);
    if (bytes.size() > kMaxCopy || !WholeGzip(bytes))
        return Fail(problem, broken);
    Archive a(archive_read_new());
    if (!a || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
        archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return Fail(problem, foreign);
    std::vector<Plik> files;
    std::vector<std::string> folders;
    std::string manifest;
    std::uint64_t total = 0;
    // True until the manifest has been read. It also picks the message: a file whose first header
    // cannot be read is foreign, one that fails later is damaged.
    bool first = true;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            return Fail(problem, first ? foreign : broken);
        const std::string path = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        const mode_t type = archive_entry_filetype(entry);
        if (first) {
            // The manifest may take up to 1 << 26 bytes, which is 64 MiB.
            if (path != kManifest || type != AE_IFREG || archive_entry_size(entry) > (1 << 26))
                return Fail(problem, foreign);
        } else if (!SafePath(path) || (type != AE_IFREG && type != AE_IFDIR)) {
            return Fail(problem, "Kopia „" + in + "” zawiera „" + path +
                                     "”, czego kopia Kalmeno nie ma: nic nie przywrócono.");
        }
        if (type == AE_IFDIR) {
            folders.push_back(path);
            first = false;
            continue;
        }
        const la_int64_t size = archive_entry_size(entry);
        // Sizes stated in the headers are added up and checked before memory is taken for the
        // data, so a huge stated size ends in a refusal and not in an allocation.
        total += std::uint64_t(size > 0 ? size : 0);
        if (size < 0 || total > kMaxCopy)
            return Fail(problem, broken);
        std::string data(size_t(size), '\0');
        size_t got = 0;
        while (got < data.size()) {
            const la_ssize_t n = archive_read_data(a.get(), data.data() + got, data.size() - got);
            // The data ending before the size stated in the header counts as damage, as does a
            // read error.
            if (n <= 0)
                return Fail(problem, broken);
            got += size_t(n);
        }
        if (first) {
            manifest = std::move(data);
            first = false;
            continue;
        }
        files.push_back({path, std::move(data), mode_t(archive_entry_perm(entry) & 0777),
                         archive_entry_mtime(entry)});
    }
    if (first)
        return Fail(problem, foreign);

    // The list of the copy: every file in it, of its size and digest, and no other.
    std::istringstream lines(manifest);
    std::string line;
    if (!std::getline(lines, line) || line != kManifestHead)
        return Fail(problem, foreign);
    std::map<std::string, std::pair<std::string, std::uint64_t>> listed;
    while (std::getline(lines, line)) {
        // In "ab12 5 .kalmeno/a b.txt" a1 is 4 and a2 is 6, so the path is everything from 7 on,
        // its own space included. Without a first space a2 is npos as well, and one test covers
        // both.
        const size_t a1 = line.find(' '),
                     a2 = a1 == std::string::npos ? a1 : line.find(' ', a1 + 1);
        if (a2 == std::string::npos)
            return Fail(problem, broken);
        listed[line.substr(a2 + 1)] = {
            line.substr(0, a1),
            std::strtoull(line.substr(a1 + 1, a2 - a1 - 1).c_str(), nullptr, 10)};
    }
    // Together with the lookups below this refuses a file added to the archive as well as one
    // missing from it: the lookups alone would not notice a listed file that is absent.
    if (listed.size() != files.size())
        return Fail(problem, broken);
    for (const Plik& file : files) {
        const auto it = listed.find(file.path);
        if (it == listed.end() || it->second.second != file.bytes.size() ||
            it->second.first != Sha256Hex(file.bytes))
            return Fail(problem, broken);
    }

    std::error_code error;
    const fs::path root(dir);
    const fs::path final = root / kTop;
    // The status of the name itself is used, so even a symbolic link leading nowhere counts as
    // existing data.
    const bool replacing = fs::exists(fs::symlink_status(final, error));
    if (replacing && !zastap)
        return Fail(problem, "W katalogu „" + dir +
                                 "” są już dane programu (.kalmeno): kopii nie "
                                 "przywraca się na istniejące dane. Wybierz pusty katalog.");
    fs::create_directories(root, error);
    if (error)
        return Fail(problem, "Nie można utworzyć katalogu „" + dir + "”: " + error.message() + ".");
    // Made in the same parent as the final folder, so that putting it in place is a plain rename
    // within one directory.
    const fs::path staging = root / ".kalmeno.przywracanie";
    fs::remove_all(staging, error); // what a killed restore left
    // Every failure from here on goes through this: it removes the staging folder and returns
    // false. Its own error code keeps the removal from changing `error`.
    auto unwritten = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return Fail(problem, "Nie przywrócono kopii do katalogu „" + dir + "”: " + why +
                                 ". Nic nie zostało zapisane.");
    };
    // ".kalmeno/archiwum/…" within the folder being made; SafePath has kept every path of the
    // copy relative and inside ".kalmeno", so none can lead out of it.
    auto staged = [&](const std::string& path) {
        const fs::path inside = fs::path(path).lexically_relative(kTop);
        return inside.empty() || inside.is_absolute() || *inside.begin() == ".." ? fs::path()
                                                                                 : staging / inside;
    };
    if (!fs::create_directory(staging, error))
        return unwritten(error.message());
    // Only the owner may enter the data folder, whatever the umask allowed when it was made.
    fs::permissions(staging, fs::perms::owner_all, error);
    // Folders are made for their own sake, so that empty ones come back too.
    for (const std::string& folder : folders) {
        if (folder == kTop)
            continue;
        const fs::path path = staged(folder);
        if (path.empty())
            return unwritten("ścieżka „" + folder + "” wychodzi poza katalog danych");
        fs::create_directories(path, error);
        if (error)
            return unwritten(error.message());
    }
    for (const Plik& file : files) {
        const fs::path path = staged(file.path);
        if (path.empty() || path == staging)
            return unwritten("ścieżka „" + file.path + "” wychodzi poza katalog danych");
        fs::create_directories(path.parent_path(), error);
        // O_EXCL makes a path that occurs twice in the copy an error instead of letting the second
        // file overwrite the first. A stored mode of 0 becomes 0600, so that the owner can open
        // the file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              file.mode ? file.mode : 0600);
        if (fd < 0)
            return unwritten(std::strerror(errno));
        size_t put = 0;
        while (put < file.bytes.size()) {
            const ssize_t n = ::write(fd, file.bytes.data() + put, file.bytes.size() - put);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            put += size_t(n);
        }
        // Saved at once, because fchmod and close may change errno before the message is made.
        const int writeError = errno;
        ::fchmod(fd, file.mode ? file.mode : 0600); // not narrowed by the umask
        ::close(fd);
        if (put != file.bytes.size())
            return unwritten(std::strerror(writeError));
        wynik.bajty += file.bytes.size();
    }
    // Everything on the disk before the folder takes its name.
    const int folderFd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // One syncfs flushes the whole file system holding the staging folder, in place of an fsync
    // for each file and directory.
    if (folderFd < 0 || ::syncfs(folderFd) != 0) {
        if (folderFd >= 0)
            ::close(folderFd);
        return unwritten(std::strerror(errno));
    }
    ::close(folderFd);
    // The present data has to move away first: a directory cannot be renamed over one that is not
    // empty.
    if (replacing) {
        const std::string kept = std::string(kTop) + ".przed-przywroceniem-" +
                                 TimeText(std::time(nullptr), "%Y%m%d-%H%M%S");
        fs::rename(final, root / kept, error);
        if (error)
            return unwritten("obecnych danych nie udało się odłożyć (" + error.message() + ")");
        wynik.zachowane = (root / kept).string();
    }
    fs::rename(staging, final, error);
    if (error) {
        if (replacing) {
            std::error_code ignored;
            fs::rename(wynik.zachowane, final, ignored); // the data as it was, back in place
        }
        return unwritten(error.message());
    }
    // Syncing the parent directory makes the renames themselves last through a power cut. The data
    // is in place by now, so a failure here does not fail the restore.
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        ::fsync(rootFd);
        ::close(rootFd);
    }
    wynik.pliki = int(files.size());
    return true;
}

std::string NazwaDomyslna(std::time_t now) {
    tm local{};
    localtime_r(&now, &local);
    char name[64];
    // tm counts years from 1900 and months from 0: 126, 11 and 25 give "2026-12-25".
    std::snprintf(name, sizeof name, "kalmeno-kopia-%04d-%02d-%02d.tar.gz", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday);
    return name;
}

namespace {

// The note: "2026-12-25 10:50:00", written after a copy.

std::time_t ParseTime(const char* text) {
    // Reads the note as local time; what follows the sixth number, such as the newline, is
    // ignored. Text that does not fit, or a time before 1970, gives 0, which callers take as no
    // copy made.
    tm when{};
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &when.tm_year, &when.tm_mon, &when.tm_mday,
                    &when.tm_hour, &when.tm_min, &when.tm_sec) != 6)
        return 0;
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    // A negative value leaves it to mktime to find out whether summer time was in force on that
    // date.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    return t < 0 ? 0 : t;
}

// Formats in local time. The result must fit 64 bytes with its terminator; the longest format used
// here gives 19 characters.
std::string TimeText(std::time_t when, const char* format) {
    tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Goes through ReadRegular, so a note that is a symbolic link or no regular file counts as
// missing.
bool ReadNote(const std::string& dataDir, std::string& text) {
    struct stat info;
    return ReadRegular(dataDir + "/" + kNote, text, info);
}

bool WriteNote(const std::string& dataDir, const std::string& text) {
    int error = 0;
    return WriteFileAtomically((dataDir + "/" + kNote).c_str(), {text}, error);
}

} // namespace

std::time_t OstatniaKopia(const std::string& dataDir) {
    std::string text;
    if (!ReadNote(dataDir, text))
        return 0;
    return ParseTime(text.c_str());
}

bool ZapiszDateKopii(const std::string& dataDir, std::time_t when) {
    // The format must stay the one ParseTime reads, or the date of the last copy is lost to the
    // reminder.
    return WriteNote(dataDir, TimeText(when, "%Y-%m-%d %H:%M:%S") + "\n");
}

std::string Przypomnienie(std::time_t lastCopy, std::time_t folderMade, std::time_t now, int days) {
    const std::time_t since = lastCopy != 0 ? lastCopy : folderMade;
    // With `days` 30 the limit is 30 * 86400 = 2592000 seconds: silent one second before it, a
    // reminder from exactly then on. A time lying in the future gives a negative difference and no
    // reminder.
    if (days <= 0 || since == 0 || now - since < std::time_t(days) * 86400)
        return {};
    // Whole days, rounded down: 31 and a half days are told as 31.
    const long age = long((now - since) / 86400);
    if (lastCopy == 0)
        return "Nie zrobiono jeszcze kopii zapasowej danych, a program pracuje na nich od " +
               std::to_string(age) +
               " dni. Wszystkie faktury są w jednym katalogu: awaria dysku "
               "zabierze je wszystkie. Zrób kopię przyciskiem „Kopia zapasowa…” w oknie głównym "
               "i przechowuj ją na innym dysku.";
    return "Ostatnia kopia zapasowa danych ma " + std::to_string(age) + " dni (z " +
           TimeText(since, "%d.%m.%Y") +
           "). Zrób nową przyciskiem „Kopia zapasowa…” w oknie "
           "głównym i przechowuj ją na innym dysku.";
}

std::string Przypomnienie(const std::string& dataDir, std::time_t now, int days) {
    struct statx info {};
    std::time_t made = 0;
    // The mask tells whether the file system really supplied a creation time. Without one `made`
    // stays 0, and a folder with no copy yet brings no reminder.
    if (::statx(AT_FDCWD, dataDir.c_str(), 0, STATX_BTIME, &info) == 0 &&
        (info.stx_mask & STATX_BTIME))
        made = std::time_t(info.stx_btime.tv_sec);
    return Przypomnienie(OstatniaKopia(dataDir), made, now, days);
}

} // namespace kopia

// The correction file of the archive: a tagged data file with magic "FKOR", version 1. Its
// header texts are tagged strings; each side is a whole invoice file ("FVAT", version 2)
// held as the bytes of one tagged item, so the invoice's own reader reads it.
#include "invoice/Korekta.h"

#include "core/AtomicFile.h"
#include "data/DataSaver.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three words of four bytes each: magic, version and the length of the body that follows.
constexpr size_t HeaderSize = 12;
// Two invoice files of at most Faktura::MaxFileBody each, and the header texts.
constexpr unsigned MaxBody = 2 * (Faktura::MaxFileBody + 12) + (1u << 20);

// Most significant byte first, whatever the machine's own order. The caller makes sure four bytes
// are there. Each byte is widened to unsigned before the shift, so one of 0x80 or more does not
// land in the sign bit of an int.
unsigned WordAt(const unsigned char* at) {
    return (unsigned(at[0]) << 24) | (unsigned(at[1]) << 16) | (unsigned(at[2]) << 8) |
           unsigned(at[3]);
}

void PutWord(std::string& out, unsigned value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// One item is its tag, its length and the raw bytes with no padding, so a text of 3 bytes takes 11
// bytes of the body.
void PutBytes(std::string& out, unsigned tag, const char* bytes, size_t length) {
    PutWord(out, tag);
    PutWord(out, unsigned(length));
    out.append(bytes, length);
}

void PutText(std::string& out, unsigned tag, const KLString& text) {
    PutBytes(out, tag, text.data, size_t(text.length));
}

bool InvoiceFile(const Faktura& invoice, std::string& file) {
    DataSaver saver;
    // SaveTo only reads the invoice; it is not declared const because the records' writers
    // are not.
    const_cast<Faktura&>(invoice).SaveTo(saver);
    return saver.SaveToMemory(Tag("FVAT"), 2, file);
}

// Reads the items of the body one by one, never past its end.
class Reader {
public:
    Reader(const unsigned char* body, size_t length) : fBody(body), fLength(length) {}

    bool AtEnd() const { return fPosition >= fLength; }

    bool Word(unsigned& value) {
        // fPosition never passes fLength, so this subtraction cannot wrap, while fPosition + 4
        // compared with the length could.
        if (fLength - fPosition < 4)
            return false;
        value = WordAt(fBody + fPosition);
        fPosition += 4;
        return true;
    }

    bool Bytes(const unsigned char*& bytes, size_t& length) {
        unsigned count;
        // The count comes from the file, so it is held against what is left before the position
        // moves. A count equal to the rest is fine and leaves the reader at the end.
        if (!Word(count) || count > fLength - fPosition)
            return false;
        // Points into the body without copying, so the result is good only while the caller's
        // buffer lives.
        bytes = fBody + fPosition;
        length = count;
        fPosition += count;
        return true;
    }

    bool Text(KLString& text) {
        const unsigned char* bytes;
        size_t length;
        if (!Bytes(bytes, length))
            return false;
        // Like every text of the program's files: it ends at a NUL among its bytes.
        text.Assign(reinterpret_cast<const char*>(bytes), int(length));
        return true;
    }

private:
    const unsigned char* fBody;
    size_t fLength;
    size_t fPosition = 0;
};

} // namespace

bool Korekta::SaveToMemory(std::string& file) const {
    std::string before, after;
    // Both sides and the whole body are built before `file` is touched, so on failure the caller's
    // string keeps what it had.
    if (!InvoiceFile(przed, before) || !InvoiceFile(po, after))
        return false;
    std::string body;
    body.reserve(before.size() + after.size() + 1024);
    PutText(body, Tag("kNUM"), number);
    PutText(body, Tag("kMcW"), placeOfIssue);
    PutText(body, Tag("kDWs"), issueDate);
    PutText(body, Tag("kPrz"), reason);
    // The effect and the sequence are bare words after their tags, with no length between. The
    // reader must therefore know the shape of every tag.
    PutWord(body, Tag("kTyp"));
    PutWord(body, unsigned(effect));
    PutText(body, Tag("kDSk"), effectDate);
    PutText(body, Tag("kNrF"), originalNumber);
    PutText(body, Tag("kDtF"), originalIssueDate);
    PutText(body, Tag("kKSF"), originalKsefNumber);
    PutWord(body, Tag("kKol"));
    // LoadFromData takes a sequence from 1 to 999999 only, so a correction must hold one in that
    // range for its file to load again.
    PutWord(body, unsigned(sequence));
    PutBytes(body, Tag("kPRZ"), before.data(), before.size());
    PutBytes(body, Tag("kPO_"), after.data(), after.size());
    // The same limit the loader applies, so a file that is written is never refused for its size.
    if (body.size() > MaxBody)
        return false;
    file.clear();
    PutWord(file, Magic);
    PutWord(file, Version);
    PutWord(file, unsigned(body.size()));
    file += body;
    return true;
}

bool Korekta::SaveToFile(const char* path) const {
    std::string file;
    if (!path || !*path || !SaveToMemory(file))
        return false;
    int error = 0;
    return WriteFileAtomically(path, {std::string_view(file)}, error);
}

// Damaged is refused whole: an unknown item, a text cut short, a side that is no invoice
// file, a kind of effect the program does not write, or a body without both sides.
bool Korekta::LoadFromData(const unsigned char* data, size_t size) {
    // The size is tested before the words are read, as WordAt does no checking of its own.
    if (!data || size < HeaderSize || WordAt(data) != Magic || WordAt(data + 4) != Version)
        return false;
    const unsigned length = WordAt(data + 8);
    // size is at least HeaderSize here, so the subtraction cannot wrap. Bytes after the declared
    // body are allowed and ignored.
    if (length > MaxBody || length > size - HeaderSize)
        return false;
    Reader reader(data + HeaderSize, length);
    bool haveBefore = false, haveAfter = false;
    // Items may come in any order, and a repeated one replaces the earlier. Fields are set as they
    // are read, so a false result can leave the object partly overwritten.
    while (!reader.AtEnd()) {
        unsigned tag;
        if (!reader.Word(tag))
            return false;
        bool ok = true;
        switch (tag) {
        case Tag("kNUM"):
            ok = reader.Text(number);
            break;
        case Tag("kMcW"):
            ok = reader.Text(placeOfIssue);
            break;
        case Tag("kDWs"):
            ok = reader.Text(issueDate);
            break;
        case Tag("kPrz"):
            ok = reader.Text(reason);
            break;
        case Tag("kDSk"):
            ok = reader.Text(effectDate);
            break;
        case Tag("kNrF"):
            ok = reader.Text(originalNumber);
            break;
        case Tag("kDtF"):
            ok = reader.Text(originalIssueDate);
            break;
        case Tag("kKSF"):
            ok = reader.Text(originalKsefNumber);
            break;
        case Tag("kTyp"): {
            unsigned value;
            // The range is checked on the unsigned word, before it becomes an int, so a huge value
            // cannot turn into a negative effect.
            ok = reader.Word(value) && value >= ZDataFakturyPierwotnej && value <= ZInnaData;
            if (ok)
                effect = int(value);
            break;
        }
        case Tag("kKol"): {
            unsigned value;
            ok = reader.Word(value) && value >= 1 && value < 1000000;
            if (ok)
                sequence = int(value);
            break;
        }
        case Tag("kPRZ"):
        case Tag("kPO_"): {
            const unsigned char* bytes;
            size_t count;
            Faktura& side = tag == Tag("kPRZ") ? przed : po;
            ok = reader.Bytes(bytes, count) && side.LoadFromData(bytes, count);
            (tag == Tag("kPRZ") ? haveBefore : haveAfter) = ok;
            break;
        }
        default:
            // An unknown tag cannot be skipped: nothing tells whether a length or a bare word
            // follows it.
            ok = false;
        }
        if (!ok)
            return false;
    }
    // Only the two sides are required. A header text missing from the body leaves its field as it
    // was before the call.
    return haveBefore && haveAfter;
}

namespace {

// As every file of the archive: without waiting on a FIFO, without following a symbolic link,
// and only a regular file; -1 otherwise.
int OpenArchived(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    struct stat info;
    // The check is made on the open descriptor, so it describes the very file that will be read,
    // even if the path is replaced meanwhile.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool Korekta::LoadFromFile(const char* path) {
    if (!path)
        return false;
    const int fd = OpenArchived(path);
    if (fd < 0)
        return false;
    unsigned char header[HeaderSize];
    std::vector<unsigned char> bytes;
    // The declared length is checked before it sizes the buffer, so a damaged header cannot ask
    // for more than MaxBody and the header. The version is left to LoadFromData.
    bool ok = ::pread(fd, header, HeaderSize, 0) == ssize_t(HeaderSize) &&
              WordAt(header) == Magic && WordAt(header + 8) <= MaxBody;
    if (ok) {
        const size_t whole = HeaderSize + WordAt(header + 8);
        bytes.resize(whole);
        size_t got = 0;
        while (got < whole) {
            // pread may give fewer bytes than asked, so the loop goes on from `got`. Zero means
            // the file is shorter than its header says, and the load fails. Reading starts again
            // at offset 0 because LoadFromData expects the header too.
            const ssize_t n = ::pread(fd, bytes.data() + got, whole - got, off_t(got));
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ok = got == whole;
    }
    ::close(fd);
    return ok && LoadFromData(bytes.data(), bytes.size());
}

bool Korekta::IsKorektaFile(const char* path) {
    if (!path)
        return false;
    const int fd = OpenArchived(path);
    if (fd < 0)
        return false;
    // Looks at the magic alone, so true does not promise that the file will load.
    unsigned char header[4];
    const bool ok = ::pread(fd, header, 4, 0) == 4 && WordAt(header) == Magic;
    ::close(fd);
    return ok;
}

std::vector<Korekta::Wczesniejsza> Korekta::FindEarlier(const char* directory,
                                                        const KLString& invoiceNumber,
                                                        const KLString& invoiceDate) {
    std::vector<Wczesniejsza> found;
    // A null directory or one that cannot be opened gives an empty list, the same as no
    // corrections found.
    DIR* dir = directory ? ::opendir(directory) : nullptr;
    if (!dir)
        return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const size_t n = std::strlen(entry->d_name);
        // With n above 4 the suffix pointer stays inside the name and something stands before the
        // extension: "a.fkr" passes, ".fkr" does not.
        if (entry->d_name[0] != '.' && n > 4 && std::strcmp(entry->d_name + n - 4, ".fkr") == 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = std::string(directory) + "/" + name;
        // A new object for each file, because loading keeps the fields that a file does not hold.
        auto correction = std::make_unique<Korekta>();
        // A file that cannot be read is passed over, so one damaged correction does not hide the
        // others.
        if (!correction->LoadFromFile(path.c_str()))
            continue;
        if (!(correction->originalNumber == invoiceNumber) ||
            !(correction->originalIssueDate == invoiceDate))
            continue;
        found.push_back({correction->number, correction->issueDate, correction->sequence, path});
    }
    // readdir promises no order. The path settles equal sequences, so the same files give the same
    // list each time.
    std::sort(found.begin(), found.end(), [](const Wczesniejsza& a, const Wczesniejsza& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.path < b.path;
    });
    return found;
}

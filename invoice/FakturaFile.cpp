// The invoice file of the archive: a tagged data file with magic "FVAT", version 2.
#include "invoice/Faktura.h"

#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned Magic = Tag("FVAT");
constexpr unsigned Version = 2;
constexpr size_t HeaderSize = 12;
// A whole invoice of usual size (a dozen lines are about 1.5 kB) comes in with the first read.
constexpr size_t FirstRead = 16 * 1024;

unsigned WordAt(const unsigned char* at) {
    return (unsigned(at[0]) << 24) | (unsigned(at[1]) << 16) | (unsigned(at[2]) << 8) |
           unsigned(at[3]);
}

} // namespace

KLString Faktura::GetFileName() const {
    KLString name(number);
    name.MakeFileName();
    KLString path(".kalmeno/archiwum/fvat_");
    path.Add(name.data);
    path.Add(".fvt");
    return path;
}

bool Faktura::SaveSelf(int* error) {
    return SaveToFile(GetFileName().data, error);
}

// Lines are written from slots 0 to lineCount - 1. Should an empty slot ever be among them,
// it is left out and the positions are numbered without it, so the file always loads.
bool Faktura::SaveToFile(const char* path, int* error) {
    DataSaver saver;
    SaveTo(saver);
    if (saver.failed || unsigned(saver.length) > MaxFileBody)
        return false;
    return saver.SaveToFile(Magic, Version, path, error);
}

bool Faktura::TooLargeForFile() {
    DataSaver saver;
    SaveTo(saver);
    return saver.failed || unsigned(saver.length) > MaxFileBody;
}

void Faktura::SaveTo(DataSaver& saver) {
    saver.AddString(Tag("fNUM"), number);
    saver.AddString(Tag("fMcW"), placeOfIssue);
    saver.AddString(Tag("fDWs"), issueDate);
    saver.AddString(Tag("fDSp"), saleDate);
    saver.AddString(Tag("fSpZ"), paymentMethod);
    saver.AddDword(Tag("fSpz"));
    seller.SaveToFile(saver);
    saver.AddDword(Tag("fNab"));
    buyer.SaveToFile(saver);

    const int slots = lineCount < 0 ? 0 : (lineCount > MaxLines ? MaxLines : lineCount);
    unsigned written = 0;
    for (int i = 0; i < slots; ++i)
        if (lines[i])
            ++written;
    saver.AddDword(Tag("fIlT"));
    saver.AddDword(written);
    unsigned position = 0;
    for (int i = 0; i < slots; ++i) {
        Sprzedaz* line = lines[i];
        if (!line)
            continue;
        saver.AddDword(Tag("ftPo"));
        saver.AddDword(position++);
        line->SaveToFile(saver);
        saver.AddString(Tag("ftIl"), line->quantity.ToString(false));
        saver.AddString(Tag("ftRa"), line->discount.ToString(false));
    }
}

namespace {

// Reads the items of an invoice body until its end; false at the first item that does not
// fit: an unknown tag, a line count beyond the table, a position outside the line count, or
// a quantity or discount before any position. `reach` grows to every line count read: lines
// go only below the line count of their time, so no slot from the largest on holds one.
bool ReadItems(Faktura& invoice, DataLoader& loader, int& reach) {
    Sprzedaz* current = nullptr;
    while (loader.position < loader.length) {
        switch (loader.GetDword()) {
        case Tag("fNUM"):
            invoice.number = loader.GetString();
            break;
        case Tag("fMcW"):
            invoice.placeOfIssue = loader.GetString();
            break;
        case Tag("fDWs"):
            invoice.issueDate = loader.GetString();
            break;
        case Tag("fDSp"):
            invoice.saleDate = loader.GetString();
            break;
        case Tag("fSpZ"):
            invoice.paymentMethod = loader.GetString();
            break;
        case Tag("fSpz"):
            invoice.seller.LoadFromFile(loader);
            break;
        case Tag("fNab"):
            invoice.buyer.LoadFromFile(loader);
            break;
        case Tag("fIlT"): {
            const int count = int(loader.GetDword());
            if (count < 0 || count > Faktura::MaxLines)
                return false;
            invoice.lineCount = count;
            reach = std::max(reach, count);
            break;
        }
        case Tag("ftPo"): {
            const int p = int(loader.GetDword());
            if (p < 0 || p >= invoice.lineCount || p >= Faktura::MaxLines)
                return false;
            delete invoice.lines[p];
            invoice.lines[p] = current = new Sprzedaz();
            current->LoadFromFile(loader);
            break;
        }
        case Tag("ftIl"):
            if (!current)
                return false;
            current->quantity = Waluta(loader.GetString());
            break;
        case Tag("ftRa"):
            if (!current)
                return false;
            current->discount = Waluta(loader.GetString());
            break;
        default:
            return false;
        }
    }
    return true;
}

// Moves the lines read to the front in slot order and makes lineCount their number, so the
// invoice is compact whatever the file held; false when the file left a slot below its line
// count empty or put a line above it. No line that was read is dropped. Slots from `reach`
// on are known to be empty and are not looked at.
bool CompactLines(Faktura& invoice, int reach = Faktura::MaxLines) {
    bool consistent = true;
    int filled = 0;
    for (int i = 0; i < reach; ++i) {
        Sprzedaz* line = invoice.lines[i];
        if ((line != nullptr) != (i < invoice.lineCount))
            consistent = false;
        if (!line)
            continue;
        invoice.lines[i] = nullptr;
        invoice.lines[filled++] = line;
    }
    invoice.lineCount = filled;
    return consistent;
}

// True when no slot from `from` on holds a line; compared with zeros many bytes at a time.
bool EmptyFrom(const Faktura& invoice, int from) {
    static const Sprzedaz* const none[Faktura::MaxLines] = {};
    return std::memcmp(invoice.lines + from, none,
                       sizeof(Sprzedaz*) * size_t(Faktura::MaxLines - from)) == 0;
}

// The general reading above goes through the records' own readers and copies every text
// three times; the archive reads thousands of files at every search. So a body of the shape
// the program writes (every item known, each record closed by its end tag, the positions
// 0 to lineCount - 1 once each after a single line count, nothing cut short) is read by
// this walk instead, straight from the bytes, each text copied once. It first checks the
// whole body without changing the invoice; any other body goes the general way, which has
// the last word on damaged and foreign content and on items added to the records later.
class ShapedBody {
public:
    ShapedBody(const unsigned char* body, size_t length) : fBody(body), fLength(length) {}

    // True when the body has the shape above; the invoice is not touched.
    bool Check() { return Walk(nullptr); }
    // Reads a body that passed Check into the invoice.
    void Read(Faktura& invoice) { Walk(&invoice); }

private:
    struct Text {
        const unsigned char* bytes;
        size_t length; // in the file; the text itself ends at the first NUL among the bytes
    };

    bool Word(unsigned& value) {
        if (fLength - fPosition < 4)
            return false;
        value = WordAt(fBody + fPosition);
        fPosition += 4;
        return true;
    }

    bool String(Text& text) {
        unsigned length;
        if (!Word(length) || length > fLength - fPosition)
            return false;
        text.bytes = fBody + fPosition;
        text.length = length;
        fPosition += length;
        return true;
    }

    bool String(KLString* target) {
        Text text;
        if (!String(text))
            return false;
        // Straight from the file's bytes; the text ends at a NUL among them, as the general
        // reader's does.
        if (target)
            target->Assign(reinterpret_cast<const char*>(text.bytes), int(text.length));
        return true;
    }

    bool Amount(Waluta* target) {
        Text text;
        if (!String(text))
            return false;
        if (target)
            *target = Waluta(KLString(reinterpret_cast<const char*>(text.bytes), int(text.length)));
        return true;
    }

    bool Party(Osoba* party) {
        for (;;) {
            unsigned tag;
            if (!Word(tag))
                return false;
            KLString* member = nullptr;
            switch (tag) {
            case Tag("oNaz"):
                member = party ? &party->name : nullptr;
                break;
            case Tag("oAdr"):
                member = party ? &party->address : nullptr;
                break;
            case Tag("oKod"):
                member = party ? &party->postalCode : nullptr;
                break;
            case Tag("oMia"):
                member = party ? &party->town : nullptr;
                break;
            case Tag("oIDn"):
                member = party ? &party->idNumber : nullptr;
                break;
            case Tag("oBnk"):
                member = party ? &party->bank : nullptr;
                break;
            case Tag("oNrK"):
                member = party ? &party->accountNumber : nullptr;
                break;
            case Tag("oEND"):
                return true;
            default:
                return false;
            }
            if (!String(member))
                return false;
        }
    }

    bool Goods(Sprzedaz* line) {
        for (;;) {
            unsigned tag;
            if (!Word(tag))
                return false;
            bool read = false;
            switch (tag) {
            case Tag("tNaz"):
                read = String(line ? &line->name : nullptr);
                break;
            case Tag("tCen"):
                read = Amount(line ? &line->price : nullptr);
                break;
            case Tag("tJed"):
                read = String(line ? &line->unit : nullptr);
                break;
            case Tag("tSVt"):
                read = String(line ? &line->vatRateText : nullptr);
                break;
            case Tag("tEND"):
                return true;
            default:
                return false;
            }
            if (!read)
                return false;
        }
    }

    // With an invoice, reads into it; without, only checks.
    bool Walk(Faktura* invoice) {
        fPosition = 0;
        int lineCount = -1;
        int current = -1;
        bool seen[Faktura::MaxLines] = {};
        int positions = 0;
        while (fPosition < fLength) {
            unsigned tag;
            if (!Word(tag))
                return false;
            bool read = true;
            switch (tag) {
            case Tag("fNUM"):
                read = String(invoice ? &invoice->number : nullptr);
                break;
            case Tag("fMcW"):
                read = String(invoice ? &invoice->placeOfIssue : nullptr);
                break;
            case Tag("fDWs"):
                read = String(invoice ? &invoice->issueDate : nullptr);
                break;
            case Tag("fDSp"):
                read = String(invoice ? &invoice->saleDate : nullptr);
                break;
            case Tag("fSpZ"):
                read = String(invoice ? &invoice->paymentMethod : nullptr);
                break;
            case Tag("fSpz"):
                read = Party(invoice ? &invoice->seller : nullptr);
                break;
            case Tag("fNab"):
                read = Party(invoice ? &invoice->buyer : nullptr);
                break;
            case Tag("fIlT"): {
                unsigned count;
                if (lineCount >= 0 || !Word(count) || count > unsigned(Faktura::MaxLines))
                    return false;
                lineCount = int(count);
                if (invoice)
                    invoice->lineCount = lineCount;
                break;
            }
            case Tag("ftPo"): {
                unsigned p;
                if (!Word(p) || p >= unsigned(lineCount < 0 ? 0 : lineCount) || seen[p])
                    return false;
                seen[p] = true;
                ++positions;
                current = int(p);
                Sprzedaz* line = nullptr;
                if (invoice) {
                    delete invoice->lines[p];
                    invoice->lines[p] = line = new Sprzedaz();
                }
                read = Goods(line);
                break;
            }
            case Tag("ftIl"):
                read =
                    current >= 0 && Amount(invoice ? &invoice->lines[current]->quantity : nullptr);
                break;
            case Tag("ftRa"):
                read =
                    current >= 0 && Amount(invoice ? &invoice->lines[current]->discount : nullptr);
                break;
            default:
                return false;
            }
            if (!read)
                return false;
        }
        return positions == (lineCount < 0 ? 0 : lineCount);
    }

    const unsigned char* fBody;
    size_t fLength;
    size_t fPosition = 0;
};

// One read of up to `wanted` bytes; false on an error. A pipe or device opened without
// waiting gives an error or nothing rather than blocking, a directory an error.
bool ReadOnce(int fd, unsigned char* bytes, size_t wanted, size_t& size) {
    for (;;) {
        const ssize_t got = ::read(fd, bytes, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        size = size_t(got);
        return true;
    }
}

// Reads on until `size` bytes are in or the file ends; false on an error.
bool ReadUpTo(int fd, unsigned char* bytes, size_t wanted, size_t& size) {
    while (size < wanted) {
        const ssize_t got = ::read(fd, bytes + size, wanted - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        size += size_t(got);
    }
    return true;
}

} // namespace

bool Faktura::ReadFileBytes(int directory, const char* name, std::vector<unsigned char>& bytes,
                            size_t& size, bool followLink) {
    size = 0;
    if (!name)
        return false;
    const int fd =
        ::openat(directory, name,
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (bytes.size() < FirstRead)
        bytes.resize(FirstRead);
    // A file of usual size is whole after one read: its header tells how much belongs to it.
    bool ok = ReadOnce(fd, bytes.data(), FirstRead, size);
    if (ok && size > 0 && size < HeaderSize)
        ok = ReadUpTo(fd, bytes.data(), HeaderSize, size);
    ok = ok && size >= HeaderSize && WordAt(bytes.data()) == Magic;
    if (ok) {
        const unsigned body = WordAt(bytes.data() + 8);
        const size_t whole = HeaderSize + body;
        if (body > MaxFileBody) {
            ok = false;
        } else if (size < whole) {
            if (bytes.size() < whole)
                bytes.resize(whole);
            ok = ReadUpTo(fd, bytes.data(), whole, size) && size == whole;
        } else {
            size = whole; // whatever follows the body is no part of the invoice
        }
    }
    ::close(fd);
    return ok;
}

// A damaged file fails the load: one whose items do not fit (see ReadItems), one whose body
// ends inside an item, and one whose positions leave a gap below the line count.
bool Faktura::LoadFromFile(const char* path, bool followLink) {
    std::vector<unsigned char> bytes;
    size_t size = 0;
    if (!ReadFileBytes(AT_FDCWD, path, bytes, size, followLink))
        return false;
    return LoadFromData(bytes.data(), size);
}

bool Faktura::LoadFromData(const unsigned char* data, size_t size) {
    if (!data || size < HeaderSize || WordAt(data) != Magic || WordAt(data + 4) != Version)
        return false;
    const unsigned body = WordAt(data + 8);
    if (body > MaxFileBody || body > size - HeaderSize)
        return false;
    ShapedBody shaped(data + HeaderSize, body);
    if (shaped.Check()) {
        shaped.Read(*this);
        // Each slot below the line count has its line; above it there is normally nothing.
        return EmptyFrom(*this, lineCount) || CompactLines(*this);
    }
    DataLoader loader;
    loader.buffer = new unsigned char[body + 1];
    std::memcpy(loader.buffer, data + HeaderSize, body);
    loader.length = int(body);
    loader.magic = Magic;
    loader.version = Version;
    // The invoice is compact before the load: nothing lies above its line count.
    int reach = std::clamp(lineCount, 0, MaxLines);
    bool ok = ReadItems(*this, loader, reach);
    if (loader.pastEnd)
        ok = false;
    if (!CompactLines(*this, reach))
        ok = false;
    return ok;
}

// The invoice file of the archive: a tagged data file with magic "FVAT", version 2.
#include "invoice/Faktura.h"

#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

namespace {

constexpr unsigned Magic = Tag("FVAT");
constexpr unsigned Version = 2;

} // namespace

KLString Faktura::GetFileName() const {
    KLString name(number);
    name.MakeFileName();
    KLString path(".kalmeno/archiwum/fvat_");
    path.Add(name.data);
    path.Add(".fvt");
    return path;
}

bool Faktura::SaveSelf() {
    return SaveToFile(GetFileName().data);
}

// Lines are written from slots 0 to lineCount - 1. Should an empty slot ever be among them,
// it is left out and the positions are numbered without it, so the file always loads.
bool Faktura::SaveToFile(const char* path) {
    DataSaver saver;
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
    return saver.SaveToFile(Magic, Version, path);
}

namespace {

// Reads the items of an invoice body until its end; false at the first item that does not
// fit: an unknown tag, a line count beyond the table, a position outside the line count, or
// a quantity or discount before any position.
bool ReadItems(Faktura& invoice, DataLoader& loader) {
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
// count empty or put a line above it. No line that was read is dropped.
bool CompactLines(Faktura& invoice) {
    bool consistent = true;
    int filled = 0;
    for (int i = 0; i < Faktura::MaxLines; ++i) {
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

} // namespace

// A damaged file fails the load: one whose items do not fit (see ReadItems), one whose body
// ends inside an item, and one whose positions leave a gap below the line count.
bool Faktura::LoadFromFile(const char* path) {
    DataLoader loader;
    if (!loader.Load(Magic, path) || loader.version != Version)
        return false;
    bool ok = ReadItems(*this, loader);
    if (loader.pastEnd)
        ok = false;
    if (!CompactLines(*this))
        ok = false;
    return ok;
}

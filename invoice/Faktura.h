#pragma once

#include "core/KLString.h"
#include "data/Osoba.h"
#include "invoice/Sprzedaz.h"
#include "invoice/Suma.h"

#include <cstddef>
#include <vector>

class DataSaver;

// One VAT invoice: header texts, seller and buyer, up to 1000 sale lines and the sums of the
// whole invoice and of each VAT rate. It owns its lines and its rate sums.
//
// Lines are kept compact: slots 0 to lineCount - 1 hold a line, every other slot is empty.
class Faktura {
public:
    static constexpr int MaxLines = 1000;
    static constexpr int MaxVatSums = 1000;

    Faktura();
    ~Faktura();
    Faktura(const Faktura&) = delete;
    Faktura& operator=(const Faktura&) = delete;

    // Recomputes every line, the totals and (when asked) the sums per rate; totals and rate
    // sums are plain sums of the rounded line figures.
    void Calculate(bool withVatSums);
    // Adds one line's figures to the sum of its rate text, opening the rate's sum at its first
    // appearance. Rate texts are compared byte for byte; Calculate gives each line's rate as
    // StawkaGrupa writes it, so "23", "23%" and " 23 " are one group there.
    void AddVatSum(const Suma& sum);
    void ZeroVatSums();

    // The line of the archive list; recalculates first, so a loaded invoice shows its amount.
    KLString GetDescription();
    // The loose search of the archive: header texts, buyer, seller and the lines' goods.
    bool ContainsString(const KLString& text);

    // The invoice file: magic "FVAT", version 2. Computed figures are not stored. False, and
    // nothing written, when the body would exceed MaxFileBody (the reader would refuse it).
    // `error`, when given, receives why the write failed (an errno, see WriteFileAtomically).
    bool SaveToFile(const char* path, int* error = nullptr);
    // Whether the body of the invoice as it stands would exceed MaxFileBody.
    bool TooLargeForFile();
    // Appends the body of the invoice file to the saver (what SaveToFile writes after the
    // header).
    void SaveTo(DataSaver& saver);
    // True when the whole file was read. On any failure what was read before it stays, and
    // the lines still satisfy the compactness rule above.
    // A file inside the data folder is read only when it is no symbolic link (`followLink`
    // false), as every file of the program there; a file named on the command line may be one.
    bool LoadFromFile(const char* path, bool followLink = true);
    // The same from the bytes of a whole file (header and body), as ReadFileBytes gives them.
    bool LoadFromData(const unsigned char* data, size_t size);

    // The largest body an invoice file may announce. A file announcing more is refused unread,
    // as one shorter than its announced body is: no invoice comes near it (1000 lines with
    // texts of a few kilobytes each still fit), and a stray huge file costs nothing.
    static constexpr unsigned MaxFileBody = 8u << 20;
    // Reads the header and the announced body of the invoice file `name` (relative to the
    // directory descriptor `directory`, or to the working directory for AT_FDCWD) into
    // `bytes`, which grows as needed and never shrinks, so that one buffer serves many files;
    // `size` is set to the number of bytes read. A file of usual size takes one read. Never
    // waits on a pipe or a device and never reads past MaxFileBody. False, with what was read
    // still counted in `size`, for a file that cannot be read, is no invoice file (another
    // magic) or is shorter than, or announces more than, the body it may hold, and for one
    // that is no regular file (a symbolic link is not followed unless `followLink`).
    static bool ReadFileBytes(int directory, const char* name, std::vector<unsigned char>& bytes,
                              size_t& size, bool followLink = false);
    // Into the archive under its own number.
    bool SaveSelf(int* error = nullptr);
    // ".kalmeno/archiwum/fvat_" + number with the characters a file name cannot hold
    // replaced by "_" + ".fvt".
    KLString GetFileName() const;

    KLString number;
    KLString placeOfIssue;
    KLString issueDate;
    KLString saleDate;
    KLString paymentMethod;
    Sprzedaz* lines[MaxLines];
    Suma totals;
    Suma* vatSums[MaxVatSums];
    Osoba seller;
    Osoba buyer;
    int lineCount;
    int vatSumCount;
};

#pragma once

#include "core/KLString.h"
#include "data/DataIO.h"
#include "invoice/Faktura.h"
#include "invoice/Suma.h"

#include <cstddef>
#include <string>
#include <vector>

// A correction invoice (faktura korygująca): an issued invoice is never changed; what was
// wrong on it is put right by a document of its own that names the invoice, states its lines
// as they stood before ("przed korektą") and as they are to be ("po korekcie"), and the
// differences per VAT rate and overall. A second correction of the same invoice starts from
// the state after the first.
//
// `przed` and `po` are whole invoices: `przed` is the corrected invoice (or the state after
// the previous correction) as it was read, `po` starts as a copy of it and is what the user
// edits (seller and buyer except their NIPs, lines added, changed and removed). Both are
// computed by the invoice's own rule, so every figure is a sum of per-line rounded amounts,
// and a difference is the after-figure minus the before-figure of whole grosze.
class Korekta {
public:
    // When the correction takes effect (TypKorekty of the e-invoice).
    enum Skutek {
        ZDataFakturyPierwotnej = 1, // "z datą faktury pierwotnej"
        ZDataKorekty = 2,           // "z datą korekty"
        ZInnaData = 3,              // "z inną datą", the date in effectDate
    };

    // One VAT rate of either side: its sums before, after, and after minus before.
    struct Roznica {
        KLString rate;
        Suma przed;
        Suma po;
        Suma roznica;
    };

    // One correction made before of the same invoice, as the correction window lists it.
    struct Wczesniejsza {
        KLString number;
        KLString issueDate;
        int sequence = 0;
        std::string path;
    };

    Korekta();
    Korekta(const Korekta&) = delete;
    Korekta& operator=(const Korekta&) = delete;

    // Starts the correction of `original` from `state` (the original itself for a first
    // correction, the after-state of the last correction otherwise): the reference is taken
    // from the original, both sides from the state. `sequence` is 1 for the first correction.
    void Begin(const Faktura& original, const Faktura& state, int sequence);

    // Recomputes both sides and the differences.
    void Calculate();
    // "Korekta do zera": the after-side holds no line.
    void DoZera();
    // False when the after-side is the before-side again: the same parties and the same
    // lines (texts, price, quantity, discount, rate) in the same order.
    bool ChangesSomething() const;

    // The tagged data file of a correction: magic "FKOR", version 1. The two sides are
    // whole invoice files inside it, so they are read by the invoice's own reader.
    static constexpr unsigned Magic = Tag("FKOR");
    static constexpr unsigned Version = 1;
    // Written whole or not at all; false when it could not be written (nothing changed then).
    bool SaveToFile(const char* path) const;
    bool SaveToMemory(std::string& file) const;
    // True when the whole file was read and both sides loaded.
    bool LoadFromFile(const char* path);
    bool LoadFromData(const unsigned char* data, size_t size);
    // Whether the file begins with the correction file's magic (without reading it whole).
    static bool IsKorektaFile(const char* path);

    // ".kalmeno/archiwum/fkor_" + number with the characters a file name cannot hold
    // replaced by "_" + ".fkr". The invoice files are "fvat_*.fvt", so no correction number
    // can take the name of an invoice.
    KLString GetFileName() const;
    // The line of the archive list; recalculates first.
    KLString GetDescription();
    // Every text of the correction: its own, the reference, and both sides.
    bool ContainsString(const KLString& text);

    // The corrections of the invoice `number` issued `issueDate` found in `directory`, in
    // the order they were made (by their sequence).
    static std::vector<Wczesniejsza> FindEarlier(const char* directory, const KLString& number,
                                                 const KLString& issueDate);

    // The correction's own header.
    KLString number;
    KLString placeOfIssue;
    KLString issueDate;
    KLString reason; // required before saving
    int effect;      // a Skutek
    KLString effectDate;
    // The corrected invoice.
    KLString originalNumber;
    KLString originalIssueDate;
    KLString originalKsefNumber; // empty while it has none
    int sequence;                // 1 for the first correction of the invoice, 2 for the next...

    Faktura przed;
    Faktura po;

    // After Calculate: one entry per rate of either side, the rates of the before-side first
    // in their order, then those only the after-side has; and the whole difference.
    std::vector<Roznica> differences;
    Suma difference;
};

// Copies the texts, the parties and the lines (input values) of one invoice into another.
void CopyFaktura(const Faktura& from, Faktura& to);

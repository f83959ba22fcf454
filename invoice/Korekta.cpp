/*
 * Builds a correction out of two complete invoices, the before-side and the after-side, and gets
 * its figures by subtracting one from the other. Begin fills both sides with separate copies of
 * one state, and Calculate then rebuilds the per-rate entries and the overall difference from
 * scratch. These results do not follow later edits: after a side changes, Calculate has to run
 * before they are read, as DoZera and GetDescription do themselves. ChangesSomething compares only
 * entered values, so it needs no such run.
 */
#include "invoice/Korekta.h"

#include <string>

namespace {

bool SameParty(const Osoba& a, const Osoba& b) {
    return a.name == b.name && a.address == b.address && a.postalCode == b.postalCode &&
           a.town == b.town && a.idNumber == b.idNumber && a.bank == b.bank &&
           a.accountNumber == b.accountNumber;
}

// Compares what was entered, not the computed figures; amounts count as equal when their
// hundredths are.
bool SameLine(const Sprzedaz& a, const Sprzedaz& b) {
    return a.name == b.name && a.unit == b.unit && a.vatRateText == b.vatRateText &&
           a.price.Hundredths() == b.price.Hundredths() &&
           a.quantity.Hundredths() == b.quantity.Hundredths() &&
           a.discount.Hundredths() == b.discount.Hundredths();
}

Suma Minus(const Suma& after, const Suma& before) {
    Suma d;
    d.rate = after.rate;
    d.net = after.net - before.net;
    d.vatAmount = after.vatAmount - before.vatAmount;
    d.gross = after.gross - before.gross;
    return d;
}

void Append(std::string& text, const KLString& piece) {
    text.append(piece.data, size_t(piece.length));
}

} // namespace

// The two invoices must be distinct objects: the target's lines are deleted before the source's
// are read. The target owns fresh copies of the lines, and its sums stay cleared until its
// Calculate runs.
void CopyFaktura(const Faktura& from, Faktura& to) {
    to.number = from.number;
    to.placeOfIssue = from.placeOfIssue;
    to.issueDate = from.issueDate;
    to.saleDate = from.saleDate;
    to.paymentMethod = from.paymentMethod;
    to.seller = from.seller;
    to.buyer = from.buyer;
    for (Sprzedaz*& line : to.lines) {
        delete line;
        line = nullptr;
    }
    // Closes gaps to keep the target compact: with lineCount 3 and slot 1 empty, slots 0 and 2
    // land in 0 and 1, and lineCount becomes 2.
    int count = 0;
    for (int i = 0; i < from.lineCount && i < Faktura::MaxLines; ++i)
        if (from.lines[i])
            to.lines[count++] = new Sprzedaz(*from.lines[i]);
    to.lineCount = count;
    to.ZeroVatSums();
    to.totals.Zero();
}

Korekta::Korekta() : effect(ZDataKorekty), sequence(1) {}

void Korekta::Begin(const Faktura& original, const Faktura& state, int sequenceNumber) {
    originalNumber = original.number;
    originalIssueDate = original.issueDate;
    sequence = sequenceNumber < 1 ? 1 : sequenceNumber;
    CopyFaktura(state, przed);
    CopyFaktura(state, po);
    placeOfIssue = original.placeOfIssue;
    Calculate();
}

void Korekta::DoZera() {
    for (Sprzedaz*& line : po.lines) {
        delete line;
        line = nullptr;
    }
    po.lineCount = 0;
    Calculate();
}

// Lines are compared slot by slot, so swapping two different lines counts as a change.
bool Korekta::ChangesSomething() const {
    if (!SameParty(przed.seller, po.seller) || !SameParty(przed.buyer, po.buyer))
        return true;
    if (przed.lineCount != po.lineCount)
        return true;
    for (int i = 0; i < po.lineCount && i < Faktura::MaxLines; ++i) {
        if (!przed.lines[i] || !po.lines[i])
            return przed.lines[i] != po.lines[i];
        if (!SameLine(*przed.lines[i], *po.lines[i]))
            return true;
    }
    return false;
}

// The rates of the before-side keep their order, so that a rate that stays stands where it
// stood on the corrected invoice; rates the after-side brings follow.
void Korekta::Calculate() {
    przed.Calculate(true);
    po.Calculate(true);
    differences.clear();
    // Finds the entry of a rate or appends one. The returned reference is good only until the next
    // call, since push_back may move the entries; each use below assigns through it at once.
    auto entry = [this](const KLString& rate) -> Roznica& {
        for (Roznica& d : differences)
            if (d.rate == rate)
                return d;
        Roznica d;
        d.rate = rate;
        // Both sides are labelled up front, so a rate found on one side only still names its rate
        // on the other.
        d.przed.rate = rate;
        d.po.rate = rate;
        differences.push_back(d);
        return differences.back();
    };
    for (int j = 0; j < przed.vatSumCount; ++j)
        if (przed.vatSums[j])
            entry(przed.vatSums[j]->rate).przed = *przed.vatSums[j];
    for (int j = 0; j < po.vatSumCount; ++j)
        if (po.vatSums[j])
            entry(po.vatSums[j]->rate).po = *po.vatSums[j];
    // Runs after both loops, when each entry has its two sides: net 100.00 before and 80.00 after
    // gives -20.00.
    for (Roznica& d : differences)
        d.roznica = Minus(d.po, d.przed);
    difference = Minus(po.totals, przed.totals);
}

KLString Korekta::GetFileName() const {
    KLString name(number);
    name.MakeFileName();
    KLString path(".kalmeno/archiwum/fkor_");
    path.Add(name.data);
    path.Add(".fkr");
    return path;
}

KLString Korekta::GetDescription() {
    Calculate();
    std::string text;
    Append(text, number);
    text.append("   ");
    Append(text, issueDate);
    text.append("   korekta do ");
    Append(text, originalNumber);
    text.append("   Nabywca: ");
    Append(text, po.buyer.name);
    text.append(",   różnica zł: ");
    Append(text, difference.gross.ToString(false));
    return KLString(text.c_str());
}

bool Korekta::ContainsString(const KLString& text) {
    for (KLString* own : {&number, &placeOfIssue, &issueDate, &reason, &effectDate, &originalNumber,
                          &originalIssueDate, &originalKsefNumber})
        if (own->ContainsString(text))
            return true;
    return po.ContainsString(text) || przed.ContainsString(text);
}

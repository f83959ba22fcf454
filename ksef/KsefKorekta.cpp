#include "ksef/KsefKorekta.h"

#include "invoice/Korekta.h"

#include <algorithm>
#include <string>

namespace {

// What reading a whole invoice says that does not hold for one side of a correction: a side
// below zero is what the differences of a correction may be made of.
bool AppliesToASide(const std::string& problem) {
    return problem.find("kwota faktury jest ujemna") == std::string::npos;
}

bool SameParty(const Osoba& a, const Osoba& b) {
    return a.name == b.name && a.address == b.address && a.postalCode == b.postalCode &&
           a.town == b.town;
}

} // namespace

// Both sides are read as invoices, so every rule of the invoice's document holds for them
// alike; the after-side carries the correction's own number, date and place.
KsefKorektaValues ReadKorekta(const Korekta& k, std::time_t createdAt,
                              std::vector<std::string>& problems) {
    KsefKorektaValues v;
    Faktura after;
    CopyFaktura(k.po, after);
    after.number = k.number;
    after.issueDate = k.issueDate;
    after.placeOfIssue = k.placeOfIssue;
    after.saleDate = KLString();
    after.paymentMethod = KLString();
    after.Calculate(true);
    std::vector<std::string> found;
    v.document = ReadInvoice(after, createdAt, found);
    for (std::string& problem : found)
        if (AppliesToASide(problem))
            problems.push_back(problem);

    Faktura before;
    CopyFaktura(k.przed, before);
    before.number = k.originalNumber;
    before.issueDate = k.originalIssueDate;
    before.saleDate = KLString();
    before.paymentMethod = KLString();
    before.Calculate(true);
    found.clear();
    const KsefValues was = ReadInvoice(before, createdAt, found);
    for (std::string& problem : found)
        if (AppliesToASide(problem))
            problems.push_back("Przed korektą: " + problem);
    v.before = was.lines;
    v.originalIssued = was.issued;
    v.originalNumber = was.number;

    // The document's sums are the differences; a group that either side has is stated.
    const int exempt = int(ksef::RateGroup::Exempt);
    v.exempt = v.document.groups[exempt].used || was.groups[exempt].used;
    for (int g = 0; g < 6; ++g) {
        KsefGroupSum& sum = v.document.groups[g];
        sum.used = sum.used || was.groups[g].used;
        sum.net -= was.groups[g].net;
        sum.vat -= was.groups[g].vat;
    }
    v.document.gross -= was.gross;

    KLString reason(k.reason);
    reason.Trim();
    std::string token;
    int characters = 0;
    if (reason.length == 0)
        problems.push_back("Przyczyna korekty: brak przyczyny");
    else if (!ksef::TokenText(reason, token, characters))
        problems.push_back("Przyczyna korekty: niedozwolony znak w tekście");
    else if (characters > 256)
        problems.push_back("Przyczyna korekty: tekst dłuższy niż 256 znaków");
    v.reason = token;
    v.effect = std::clamp(k.effect, 1, 3);
    if (v.effect == 3 && !ksef::IsoDate(k.effectDate, v.effectDate))
        problems.push_back("Data skutku korekty: brak daty albo nie ma takiej daty");

    KLString ksefNumber(k.originalKsefNumber);
    ksefNumber.Trim();
    v.originalKsefNumber = ksefNumber.data;

    v.sellerChanged = !SameParty(k.przed.seller, k.po.seller);
    v.sellerBefore = was.seller;
    v.buyerChanged = !SameParty(k.przed.buyer, k.po.buyer);
    v.buyerBefore = was.buyer;
    return v;
}

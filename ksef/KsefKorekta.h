#pragma once

#include "ksef/KsefValues.h"

#include <ctime>
#include <string>
#include <vector>

class Korekta;

// The values of the e-invoice of a correction (RodzajFaktury KOR): the correction as a
// document of its own (its number, date and place, the parties as they are after it), the
// corrected invoice it names, the lines before it (StanPrzed) and after it, and the sums of
// each rate group and the amount due as the differences, after minus before.
struct KsefKorektaValues {
    KsefValues document; // parties, number, dates, lines after; groups and gross as differences
    std::vector<KsefLine> before;   // the lines before the correction, stated with StanPrzed
    bool exempt = false;            // an exempt line on either side: the exemption is named
    std::string reason;             // PrzyczynaKorekty
    int effect = 2;                 // TypKorekty: 1, 2 or 3
    std::string effectDate;         // ISO, for effect 3
    std::string originalIssued;     // DataWystFaKorygowanej
    std::string originalNumber;     // NrFaKorygowanej
    std::string originalKsefNumber; // NrKSeFFaKorygowanej; empty: issued outside KSeF (NrKSeFN)
    // The parties as the corrected invoice had them, when the correction changes them
    // (Podmiot1K, Podmiot2K).
    bool sellerChanged = false;
    KsefParty sellerBefore;
    bool buyerChanged = false;
    KsefParty buyerBefore;
};

// Reads the (recalculated) correction into the values of its document. Every problem goes to
// `problems` (Polish, one per field); the values are only meant to be written when there is
// none.
KsefKorektaValues ReadKorekta(const Korekta& korekta, std::time_t createdAt,
                              std::vector<std::string>& problems);

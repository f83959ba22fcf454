/*
 * Turns the texts users type for a day or a period into checked dates, and a period back into
 * text. Parsing goes through small helpers that move one pointer along the text; Okres::Czytaj
 * tries a from–to range first, then a quarter, month or year, and rejects anything left over. The
 * caller's object is written after the whole text has been accepted. Opis and Zapis recognise
 * whole years, quarters and months by the same tests, and Zapis writes a form that Czytaj reads.
 */
#include "zestawienie/Okres.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char* const kMiesiace[] = {"styczeń",  "luty",        "marzec",   "kwiecień",
                                 "maj",      "czerwiec",    "lipiec",   "sierpień",
                                 "wrzesień", "październik", "listopad", "grudzień"};
const char* const kKwartaly[] = {"I", "II", "III", "IV"};

// Reads one to `most` digits; false when there is none.
bool Digits(const char*& p, int most, int& value) {
    value = 0;
    int n = 0;
    while (n < most && std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        ++p;
        ++n;
    }
    return n > 0;
}

// Does not look at what follows: with count 4, "20261" gives 2026 and leaves the "1" for the
// caller to refuse. On failure p may already have moved, so a caller that goes on trying has to
// put it back.
bool Exactly(const char*& p, int count, int& value) {
    const char* start = p;
    return Digits(p, count, value) && p - start == count;
}

void SkipBlanks(const char*& p) {
    while (*p == ' ' || *p == '\t')
        ++p;
}

// One date at p, moving p past it: "RRRR-MM-DD" or "D.M.RRRR".
bool DateAt(const char*& p, Dzien& out) {
    const char* start = p;
    int a = 0, b = 0, c = 0;
    if (Exactly(p, 4, a) && *p == '-') {
        ++p;
        if (Exactly(p, 2, b) && *p == '-') {
            ++p;
            if (Exactly(p, 2, c) && JestDniem(a, b, c)) {
                out = {a, b, c};
                return true;
            }
        }
        p = start;
        return false;
    }
    // "25.12.2026" fails the four-digit test after "25" has been passed, so the second form starts
    // again from the beginning.
    p = start;
    if (Digits(p, 2, a) && *p == '.') {
        ++p;
        if (Digits(p, 2, b) && *p == '.') {
            ++p;
            if (Exactly(p, 4, c) && JestDniem(c, b, a)) {
                out = {c, b, a};
                return true;
            }
        }
    }
    p = start;
    return false;
}

Dzien LastOf(int rok, int miesiac) {
    return {rok, miesiac, DniMiesiaca(rok, miesiac)};
}

} // namespace

int DniMiesiaca(int rok, int miesiac) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days for an impossible month makes JestDniem refuse it without a test of its own.
    if (miesiac < 1 || miesiac > 12)
        return 0;
    // February 2024 and February 2000 have 29 days, February 1900 has 28.
    const bool leap = (rok % 4 == 0 && rok % 100 != 0) || rok % 400 == 0;
    return kDays[miesiac - 1] + (miesiac == 2 && leap ? 1 : 0);
}

bool JestDniem(int rok, int miesiac, int dzien) {
    // The bound of 9999 keeps years to the four digits the text forms write.
    return rok >= 1 && rok <= 9999 && dzien >= 1 && dzien <= DniMiesiaca(rok, miesiac);
}

std::string Dzien::Tekst() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", dzien, miesiac, rok);
    return text;
}

bool CzytajDate(const char* text, Dzien& dzien) {
    if (!text)
        return false;
    const char* p = text;
    SkipBlanks(p);
    Dzien read;
    if (!DateAt(p, read))
        return false;
    SkipBlanks(p);
    if (*p != '\0')
        return false;
    dzien = read;
    return true;
}

bool Okres::Czytaj(const char* text, Okres& okres) {
    if (!text)
        return false;
    const char* p = text;
    SkipBlanks(p);
    Okres read;
    const char* start = p;
    if (DateAt(p, read.od)) {
        SkipBlanks(p);
        // A single date is no period: "2026-11-01" stops here.
        if (std::strncmp(p, "..", 2) != 0)
            return false;
        p += 2;
        SkipBlanks(p);
        if (!DateAt(p, read.doDnia) || read.doDnia < read.od)
            return false;
    } else {
        // A failed date does not end the reading, since "2026-11" begins like one.
        // "2026-11-31..2026-12-05" also comes this way, is read as 2026-11 and is refused at the
        // end for the "-31" left over.
        p = start;
        int rok = 0;
        if (!Exactly(p, 4, rok) || rok < 1)
            return false;
        if (*p == '-' && (p[1] == 'Q' || p[1] == 'q')) {
            p += 2;
            int kwartal = 0;
            if (!Exactly(p, 1, kwartal) || kwartal < 1 || kwartal > 4)
                return false;
            // Quarter 4 runs from month 3 * 4 - 2 = 10 to the end of month 3 * 4 = 12.
            read.od = {rok, 3 * kwartal - 2, 1};
            read.doDnia = LastOf(rok, 3 * kwartal);
        } else if (*p == '-') {
            ++p;
            int miesiac = 0;
            if (!Exactly(p, 2, miesiac) || miesiac < 1 || miesiac > 12)
                return false;
            read.od = {rok, miesiac, 1};
            read.doDnia = LastOf(rok, miesiac);
        } else {
            read.od = {rok, 1, 1};
            read.doDnia = {rok, 12, 31};
        }
    }
    SkipBlanks(p);
    if (*p != '\0')
        return false;
    okres = read;
    return true;
}

Okres Okres::PoprzedniMiesiac(time_t now) {
    tm local{};
    localtime_r(&now, &local);
    int rok = local.tm_year + 1900;
    int miesiac = local.tm_mon; // the month before, 0 meaning December of the year before
    if (miesiac == 0) {
        miesiac = 12;
        --rok;
    }
    return {{rok, miesiac, 1}, LastOf(rok, miesiac)};
}

// Goes by the days and not by how they were typed: 2026-10-01..2026-12-31 is described as "IV
// kwartał 2026", with 10 / 3 = 3 as the index of "IV".
std::string Okres::Opis() const {
    char text[96];
    const bool fromFirst = od.dzien == 1;
    const bool sameYear = od.rok == doDnia.rok;
    if (fromFirst && sameYear && od.miesiac == 1 && doDnia == Dzien{od.rok, 12, 31}) {
        std::snprintf(text, sizeof text, "rok %04d", od.rok);
    } else if (fromFirst && sameYear && od.miesiac % 3 == 1 && doDnia.miesiac == od.miesiac + 2 &&
               doDnia == LastOf(od.rok, doDnia.miesiac)) {
        std::snprintf(text, sizeof text, "%s kwartał %04d", kKwartaly[od.miesiac / 3], od.rok);
    } else if (fromFirst && sameYear && doDnia == LastOf(od.rok, od.miesiac)) {
        std::snprintf(text, sizeof text, "%s %04d", kMiesiace[od.miesiac - 1], od.rok);
    } else {
        std::snprintf(text, sizeof text, "%s – %s", od.Tekst().c_str(), doDnia.Tekst().c_str());
    }
    return text;
}

// The window also builds the export's file name and the print job's name from this text. Its forms
// have to stay in step with Czytaj: October to December 2026 gives 10 / 3 + 1 = 4, so "2026-Q4".
std::string Okres::Zapis() const {
    char text[48];
    const bool fromFirst = od.dzien == 1;
    const bool sameYear = od.rok == doDnia.rok;
    if (fromFirst && sameYear && od.miesiac == 1 && doDnia == Dzien{od.rok, 12, 31})
        std::snprintf(text, sizeof text, "%04d", od.rok);
    else if (fromFirst && sameYear && od.miesiac % 3 == 1 && doDnia.miesiac == od.miesiac + 2 &&
             doDnia == LastOf(od.rok, doDnia.miesiac))
        std::snprintf(text, sizeof text, "%04d-Q%d", od.rok, od.miesiac / 3 + 1);
    else if (fromFirst && sameYear && doDnia == LastOf(od.rok, od.miesiac))
        std::snprintf(text, sizeof text, "%04d-%02d", od.rok, od.miesiac);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d..%04d-%02d-%02d", od.rok, od.miesiac,
                      od.dzien, doDnia.rok, doDnia.miesiac, doDnia.dzien);
    return text;
}

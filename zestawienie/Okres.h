#pragma once

#include <ctime>
#include <string>

// A calendar day, compared as the calendar orders days.
struct Dzien {
    int rok = 0;
    int miesiac = 0; // 1 … 12
    int dzien = 0;   // 1 … the month's last day

    bool operator==(const Dzien&) const = default;
    auto operator<=>(const Dzien&) const = default;

    // The date as the invoice form writes it, "DD.MM.RRRR".
    std::string Tekst() const;
};

bool JestDniem(int rok, int miesiac, int dzien);
int DniMiesiaca(int rok, int miesiac);

// An invoice's date as users type it: "25.12.2026" (the form's own way), "5.1.2026",
// "2026-12-25"; blanks around it are passed over. False for anything else or a day the
// calendar does not have.
bool CzytajDate(const char* text, Dzien& dzien);

// The days the register covers, first and last included.
struct Okres {
    Dzien od;
    Dzien doDnia;

    bool Obejmuje(const Dzien& dzien) const { return od <= dzien && dzien <= doDnia; }
    // "listopad 2026", "IV kwartał 2026", "rok 2026" or "01.11.2026 – 15.11.2026".
    std::string Opis() const;

    // The period as the command and the window take it: "2026-11" (a month), "2026-Q4" (a
    // quarter), "2026" (a year) or "2026-11-01..2026-11-30" (from–to, either date also as
    // "01.11.2026"). False, with `okres` unchanged, for anything else, a day the calendar
    // does not have or a range that ends before it begins.
    static bool Czytaj(const char* text, Okres& okres);
    // The month before the one of `now` in local time: the register's usual period.
    static Okres PoprzedniMiesiac(time_t now);
    // The text Czytaj reads back into this period, in its shortest form.
    std::string Zapis() const;
};

/*
 * Works out the last day an invoice issued outside KSeF may be sent, counted in Polish working
 * days. TerminPrzeslania picks the start day and the count, DniRoboczePo steps through the
 * calendar, and JestSwietem tests weekdays against fixed holidays and those that move with Easter.
 * The functions keep no state and expect valid dates.
 */
#include "ksef/TerminOffline.h"

namespace termin_offline {

using namespace std::chrono;

// The Gregorian computus (the anonymous algorithm of 1876).
Dzien Wielkanoc(year rok) {
    const int y = int(rok);
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    // For 2025, h = 23, i = 6 and k = 1 give l = 20 % 7 = 6 and m = 0; then 23 + 6 + 114 = 143
    // yields month 4, day 20.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return Dzien{rok, std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
}

bool JestSwietem(Dzien dzien) {
    const unsigned m = unsigned(dzien.month()), d = unsigned(dzien.day());
    struct Fixed {
        unsigned month, day;
        int since; // the first year it is a day off
    };
    static constexpr Fixed kFixed[] = {{1, 1, 0},   {1, 6, 2011}, {5, 1, 0},   {5, 3, 0},
                                       {8, 15, 0},  {11, 1, 0},   {11, 11, 0}, {12, 24, 2025},
                                       {12, 25, 0}, {12, 26, 0}};
    for (const Fixed& f : kFixed)
        if (f.month == m && f.day == d && int(dzien.year()) >= f.since)
            return true;
    const sys_days easter{Wielkanoc(dzien.year())};
    const sys_days day{dzien};
    const auto after = (day - easter).count();
    // Easter Sunday and Monday, Pentecost Sunday, Corpus Christi.
    return after == 0 || after == 1 || after == 49 || after == 60;
}

bool JestDniemRoboczym(Dzien dzien) {
    const weekday w{sys_days{dzien}};
    return w != Saturday && w != Sunday && !JestSwietem(dzien);
}

Dzien NastepnyDzienRoboczy(Dzien dzien) {
    return DniRoboczePo(dzien, 1);
}

// The start day is not counted, and n of 0 or less returns it unchanged, even on a weekend. From
// Friday 19 December 2025, n = 7 ends on 5 January 2026.
Dzien DniRoboczePo(Dzien dzien, int n) {
    sys_days day{dzien};
    while (n > 0) {
        day += days{1};
        if (JestDniemRoboczym(Dzien{day}))
            --n;
    }
    return Dzien{day};
}

Dzien TerminPrzeslania(Tryb tryb, Dzien wystawienia, Dzien koniec) {
    switch (tryb) {
    case Tryb::Offline24:
        return NastepnyDzienRoboczy(wystawienia);
    case Tryb::Niedostepnosc:
        return NastepnyDzienRoboczy(koniec);
    case Tryb::Awaria:
        return DniRoboczePo(koniec, 7);
    }
    // Reached only by a value outside the enumerators.
    return NastepnyDzienRoboczy(wystawienia);
}

} // namespace termin_offline

#pragma once

#include <chrono>

// When an invoice issued outside KSeF must reach it. Working days are the days from Monday to
// Friday that are no Polish public holiday: 1 and 6 January, Easter Sunday and Monday, 1 and 3
// May, Pentecost Sunday, Corpus Christi (Easter + 60 days), 15 August, 1 and 11 November, 24
// December (a holiday since 2025), 25 and 26 December.
namespace termin_offline {

using Dzien = std::chrono::year_month_day;

// How the invoice came to be issued outside KSeF.
enum class Tryb {
    Offline24,     // the issuer's choice: by the next working day after the issue date
    Niedostepnosc, // an announced unavailability: by the next working day after its end
    Awaria,        // a failure announced by the ministry: 7 working days after its end
};

Dzien Wielkanoc(std::chrono::year rok);
bool JestSwietem(Dzien dzien);
bool JestDniemRoboczym(Dzien dzien);
// The first working day after `dzien`; the `n`-th working day after it.
Dzien NastepnyDzienRoboczy(Dzien dzien);
Dzien DniRoboczePo(Dzien dzien, int n);

// The last day to send the invoice: for Offline24 counted from the issue date, for the other
// two from the last day of the unavailability or failure (`koniec`).
Dzien TerminPrzeslania(Tryb tryb, Dzien wystawienia, Dzien koniec);

} // namespace termin_offline

#pragma once

// The payment term of the invoice form ("Termin (dni) :"): a whole number of days from 0 to
// MaxDniTerminu (ten years), with blanks around it allowed. Anything else (empty, a sign, a
// fraction, words, more days) is no term: true only for a term, with `days` set.
constexpr int MaxDniTerminu = 3650;
bool CzytajTerminPlatnosci(const char* text, int& days);

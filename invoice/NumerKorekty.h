#pragma once

#include "core/KLString.h"

// The number of a correction invoice: a series of its own, "KOR/%05i/%04i" of the number and
// the year by default. The format is a setting the user may change, so it is never handed to
// printf: it is read here, and only plain text, "%%" and exactly two whole-number fields
// ("%i" or "%d", with an optional "0" and a width of at most 2 digits) are allowed, the first
// for the number and the second for the year.
namespace numer_korekty {

inline constexpr const char* DomyslnyFormat = "KOR/%05i/%04i";

// Whether the format can be used (see above).
bool FormatPoprawny(const KLString& format);
// The number made by the format; by the default format when the given one cannot be used.
KLString Numer(const KLString& format, int number, int year);

} // namespace numer_korekty

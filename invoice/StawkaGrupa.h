#pragma once

#include "core/KLString.h"

// The text that names the VAT rate group of a rate as typed: blanks (also no-break ones) and
// a trailing "%" go, letters are lower case and a number is written as the invoice writes
// rates, so "23%", " 23 ", "23,00" and "23" are the one group "23", "5.5" is "5,5" and "ZW"
// is "zw". A text that is not a number with an optional "%" keeps its letters ("np", "oo").
KLString StawkaGrupa(const KLString& stawka);

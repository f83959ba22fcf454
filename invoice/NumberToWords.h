#pragma once

#include "core/KLString.h"

// A whole number of złoty in Polish words, nominative, as the amount due is written out on
// an invoice. Every word ends in one blank, so a non-empty result ends in a blank too.
class NumberToWords {
public:
    // "zero " for 0; a negative number is "minus " and the words of its magnitude.
    static KLString ToWords(long long n);
    // The recursive worker: empty for 0, so a zero group adds nothing inside a number.
    static KLString _towords(unsigned long long n);
};

#pragma once

#include "core/KLString.h"

// The one numeric type of an invoice: prices, values, quantities, discounts and VAT rates,
// kept at a whole number of hundredths. Half a hundredth and more rounds away from zero.
//
// Rounding is done on the decimal value, never on the binary one: text is read into whole
// hundredths digit by digit and the operators work on whole hundredths, so 2.675 becomes
// 2.68 and a VAT amount of exactly half a grosz always rounds up.
//
// The range is ±21 474 836,47 (hundredths in a signed 32-bit integer); anything beyond it,
// parsed or computed, is held at the nearest bound.
class Waluta {
public:
    // Not rounded: for zero, 100 and a quantity of 1.
    Waluta(int zlote = 0, int grosze = 0);
    Waluta(double amount);
    // Reads the leading number of the text: blanks are skipped, "," or "." is the decimal
    // separator, anything else ends it ("zw" is 0, "7%" is 7, "12,50 zł" is 12.50).
    Waluta(KLString text);

    void Round();
    // Figures with a decimal comma, "1234,50"; "2" for a whole amount when asked.
    KLString ToString(bool wholeWithoutHundredths) const;
    // The amount due in words: "sto zł. 00 gr.".
    KLString ToText() const;

    // The one operation that does not round: totals are sums of rounded amounts.
    Waluta& operator+=(const Waluta& other);
    Waluta operator+(const Waluta& other) const;
    Waluta operator-(const Waluta& other) const;
    Waluta operator*(const Waluta& other) const;
    // A zero divisor gives 0.
    Waluta operator/(const Waluta& other) const;

    static constexpr long long MaxHundredths = 2147483647;

    // The amount in whole hundredths, rounded as above and held within the range.
    long long Hundredths() const;
    static Waluta FromHundredths(long long hundredths);

    double value;
};

// Gross price text from a net price text and a VAT rate text, as the goods dialog converts.
KLString NettoToBrutto(const KLString& netto, const KLString& stawka);
// Net price text from a gross price text and a VAT rate text; a rate of -100 gives the gross
// text back untouched.
KLString BruttoToNetto(const KLString& brutto, const KLString& stawka);

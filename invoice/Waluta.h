#pragma once

#include "core/KLString.h"

// The one numeric type of an invoice: prices, values, quantities, discounts and VAT rates,
// kept as a whole number of hundredths in 64 bits. Half a hundredth and more rounds away from
// zero, after every product and quotient.
//
// Rounding is done on the decimal value, never on a binary one: text is read into whole
// hundredths digit by digit and the operators work on whole hundredths exactly, so 2.675
// becomes 2.68 and a VAT amount of exactly half a grosz always rounds up.
//
// The range of one figure is ±99 999 999 999,99: a text beyond it is refused, and so is each
// figure of a sale line beyond it (InRange). The steps in between (a price times a discount
// in percent, a net value times a rate) and the sums of many lines are exact up to
// ±10^16 złoty, the most the type holds. A refused amount is never held at a bound: it counts
// as 0 and says so (BeyondRange), and every result worked out from it says so too, so
// whoever shows it can mark it.
class Waluta {
public:
    static constexpr long long MaxHundredths = 9999999999999;
    static constexpr long long LimitHundredths = 1000000000000000000;

    // What a text held, as Read tells it.
    enum class Reading {
        Empty,       // nothing but blanks: 0, and nothing to complain about
        Number,      // a number, perhaps followed by more text ("7%", "12,50 zł")
        NoNumber,    // no number at the start ("abc", "x2", "zw"): 0
        BeyondRange, // a number beyond the range: refused, 0
    };

    // Whole złoty and grosze, exactly: for zero, 100 and a quantity of 1.
    Waluta(int zlote = 0, int grosze = 0);
    Waluta(double amount);
    // Reads the leading number of the text, as Read does.
    Waluta(KLString text);

    // Reads the leading number of the text. Blanks are skipped; "," is the decimal separator,
    // and so is "." when the number has no ","; before the decimal separator dots, blanks and
    // no-break blanks group the thousands ("1.234,56", "1 234,56" and "12.5" are 1234,56 and
    // 12,50). Anything else ends the number ("7%" is 7, "12,50 zł" is 12,50).
    static Reading Read(const KLString& text, Waluta& amount);

    // Figures with a decimal comma, "1234,50"; "2" for a whole amount when asked.
    KLString ToString(bool wholeWithoutHundredths) const;
    // The amount due in words: "sto zł. 00 gr.".
    KLString ToText() const;

    // Adds without any further check: totals are sums of many figures, each within range.
    Waluta& operator+=(const Waluta& other);
    Waluta operator+(const Waluta& other) const;
    Waluta operator-(const Waluta& other) const;
    Waluta operator*(const Waluta& other) const;
    // A zero divisor gives 0.
    Waluta operator/(const Waluta& other) const;

    long long Hundredths() const { return fHundredths; }
    // Refused beyond ±LimitHundredths.
    static Waluta FromHundredths(long long hundredths);
    // This amount as a figure: refused when it lies beyond ±MaxHundredths.
    Waluta InRange() const;
    // The amount, or one it was worked out from, was beyond the range; it counts as 0.
    bool BeyondRange() const { return fBeyondRange; }
    static Waluta Refused();

private:
    long long fHundredths = 0;
    bool fBeyondRange = false;
};

// Gross price text from a net price text and a VAT rate text, as the goods dialog converts.
KLString NettoToBrutto(const KLString& netto, const KLString& stawka);
// Net price text from a gross price text and a VAT rate text; a rate of -100 gives the gross
// text back untouched.
KLString BruttoToNetto(const KLString& brutto, const KLString& stawka);

#include "invoice/Waluta.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "invoice/NumberToWords.h"

namespace {

constexpr long long Max = Waluta::MaxHundredths;

long long Clamp(long long hundredths) {
    return hundredths > Max ? Max : (hundredths < -Max ? -Max : hundredths);
}

// Hundredths of a non-negative amount that lies within a millionth of a grosz of a half:
// the decision is taken on the shortest decimal text that reads back as this double, which
// is the amount as it was meant (2.675, not 2.67499999999999982236431605997495353221893310546875).
long long DecimalHundredths(double magnitude) {
    char text[512];
    const auto result =
        std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::llround(magnitude * 100.0);
    *result.ptr = '\0';
    long long whole = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p)
        whole = whole * 10 + (*p - '0');
    int digits[3] = {0, 0, 0};
    if (*p == '.') {
        ++p;
        for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; ++i, ++p)
            digits[i] = *p - '0';
    }
    return whole * 100 + digits[0] * 10 + digits[1] + (digits[2] >= 5 ? 1 : 0);
}

// The amount as whole hundredths, half away from zero, held within the range.
long long HundredthsOf(double amount) {
    if (std::isnan(amount))
        return 0;
    const double magnitude = std::fabs(amount);
    long long n;
    if (magnitude >= double(Max) / 100.0 + 1.0) {
        n = Max;
    } else {
        const double scaled = magnitude * 100.0;
        const double floor = std::floor(scaled);
        const double fraction = scaled - floor;
        // Away from a half the binary value decides safely; the product's error is far below
        // this margin over the whole range.
        if (std::fabs(fraction - 0.5) > 1e-6)
            n = static_cast<long long>(floor) + (fraction > 0.5 ? 1 : 0);
        else
            n = DecimalHundredths(magnitude);
        n = Clamp(n);
    }
    return amount < 0 ? -n : n;
}

// num / den rounded half away from zero; den is not 0.
long long DivideRounded(long long num, long long den) {
    const bool negative = (num < 0) != (den < 0);
    const unsigned long long a = num < 0 ? 0ull - static_cast<unsigned long long>(num)
                                         : static_cast<unsigned long long>(num);
    const unsigned long long b = den < 0 ? 0ull - static_cast<unsigned long long>(den)
                                         : static_cast<unsigned long long>(den);
    unsigned long long q = a / b;
    if ((a % b) * 2 >= b)
        ++q;
    const long long magnitude = static_cast<long long>(q);
    return negative ? -magnitude : magnitude;
}

// The hundredths as text forms read them: |value| + 0.001 absorbs the representation error
// of sums made with +=, so 0.9999999999999999 counts as 100 hundredths. Held to 64 bits, so
// an invoice total beyond the range of one amount still prints whole.
long long TextHundredths(double value) {
    if (std::isnan(value))
        return 0;
    const double scaled = (std::fabs(value) + 0.001) * 100.0;
    if (scaled >= 1e17)
        return 100000000000000000ll;
    return static_cast<long long>(scaled);
}

} // namespace

Waluta::Waluta(int zlote, int grosze) : value(zlote + grosze / 100.0) {}

Waluta::Waluta(double amount) : value(amount) {
    Round();
}

Waluta::Waluta(KLString text) : value(0) {
    text.Trim();
    if (text.length == 0)
        return;
    int i = 0;
    bool negative = false;
    if (text.data[0] == '-' || text.data[0] == '+') {
        negative = text.data[0] == '-';
        i = 1;
    }
    // Digits are taken exactly: whole złoty, two digits of grosze, and the third digit only
    // for the rounding. Once the whole part is beyond the range it stops growing.
    long long whole = 0;
    int grosze = 0;
    int fractionDigits = 0;
    int roundingDigit = 0;
    bool separator = false;
    for (; i < text.length; ++i) {
        const char c = text.data[i];
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (!separator) {
                if (whole <= Max)
                    whole = whole * 10 + digit;
            } else if (fractionDigits < 2) {
                grosze = grosze * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == 2) {
                roundingDigit = digit;
                ++fractionDigits;
            }
        } else if (c == ',' || c == '.') {
            if (separator)
                break;
            separator = true;
        } else if (c != ' ') {
            break;
        }
    }
    if (fractionDigits == 1)
        grosze *= 10;
    long long n = Clamp(whole * 100 + grosze + (roundingDigit >= 5 ? 1 : 0));
    *this = FromHundredths(negative ? -n : n);
}

void Waluta::Round() {
    value = FromHundredths(HundredthsOf(value)).value;
}

long long Waluta::Hundredths() const {
    return HundredthsOf(value);
}

Waluta Waluta::FromHundredths(long long hundredths) {
    Waluta result;
    hundredths = Clamp(hundredths);
    // Zero is always +0, so "-" alone does not print as a negative amount.
    result.value = hundredths == 0 ? 0.0 : double(hundredths) / 100.0;
    return result;
}

KLString Waluta::ToString(bool wholeWithoutHundredths) const {
    // Written by hand: the browser formats the price of every goods entry it lists, and
    // printf's reading of its format costs more than the digits.
    const long long n = TextHundredths(value);
    char text[64];
    char* at = text;
    if (value < 0 && n > 0)
        *at++ = '-';
    at = std::to_chars(at, text + sizeof text - 4, n / 100).ptr;
    if (!wholeWithoutHundredths || n % 100 != 0) {
        const int grosze = int(n % 100);
        *at++ = ',';
        *at++ = char('0' + grosze / 10);
        *at++ = char('0' + grosze % 10);
    }
    return KLString(text, int(at - text));
}

KLString Waluta::ToText() const {
    const long long n = TextHundredths(value);
    KLString text;
    if (value < 0 && n > 0)
        text.Add("minus ");
    const KLString words = NumberToWords::ToWords(n / 100);
    text.Add(words.data);
    char grosze[32];
    std::snprintf(grosze, sizeof grosze, "zł. %02lld gr.", n % 100);
    text.Add(grosze);
    return text;
}

Waluta& Waluta::operator+=(const Waluta& other) {
    value += other.value;
    return *this;
}

Waluta Waluta::operator+(const Waluta& other) const {
    return FromHundredths(Hundredths() + other.Hundredths());
}

Waluta Waluta::operator-(const Waluta& other) const {
    return FromHundredths(Hundredths() - other.Hundredths());
}

// Hundredths times hundredths are ten-thousandths: at most 2^62, so 64 bits hold them.
Waluta Waluta::operator*(const Waluta& other) const {
    return FromHundredths(DivideRounded(Hundredths() * other.Hundredths(), 100));
}

Waluta Waluta::operator/(const Waluta& other) const {
    const long long divisor = other.Hundredths();
    if (divisor == 0)
        return Waluta();
    return FromHundredths(DivideRounded(Hundredths() * 100, divisor));
}

KLString NettoToBrutto(const KLString& netto, const KLString& stawka) {
    const Waluta net(netto);
    const Waluta rate(stawka);
    const Waluta product = net * rate;
    const Waluta vat = product / Waluta(100);
    const Waluta gross = vat + net;
    return gross.ToString(false);
}

KLString BruttoToNetto(const KLString& brutto, const KLString& stawka) {
    const Waluta gross(brutto);
    const Waluta rate(stawka);
    const Waluta divisor = Waluta(100) + rate;
    if (divisor.value > -0.0001 && divisor.value < 0.0001)
        return brutto;
    const Waluta scaled = Waluta(100) * gross;
    return (scaled / divisor).ToString(false);
}

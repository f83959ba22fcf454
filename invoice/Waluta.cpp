#include "invoice/Waluta.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "invoice/NumberToWords.h"

namespace {

constexpr long long Max = Waluta::MaxHundredths;
// A thousand lines at the top of the range are 10^16 hundredths; 10^18 still leaves room
// below the 64-bit limit for the sum of two amounts.
constexpr long long Limit = Waluta::LimitHundredths;

// Products of two figures need more than 64 bits before they are divided back to hundredths.
__extension__ using Wide = __int128;

Wide Magnitude(Wide n) {
    return n < 0 ? -n : n;
}

// num / den rounded half away from zero; den is not 0.
Wide DivideRounded(Wide num, Wide den) {
    const bool negative = (num < 0) != (den < 0);
    const Wide a = Magnitude(num);
    const Wide b = Magnitude(den);
    Wide q = a / b;
    if ((a % b) * 2 >= b)
        ++q;
    return negative ? -q : q;
}

// Hundredths of a non-negative amount that lies close to a half: the decision is taken on the
// shortest decimal text that reads back as this double, which is the amount as it was meant
// (2.675, not 2.67499999999999982236431605997495353221893310546875).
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

// Bytes of a blank that may group thousands at p: a blank, a no-break blank (U+00A0) or a
// narrow no-break blank (U+202F), as word processors and bank statements write them.
int GroupingBlank(const char* p, const char* end) {
    const auto byte = [&](int i) { return p + i < end ? static_cast<unsigned char>(p[i]) : 0; };
    if (byte(0) == ' ')
        return 1;
    if (byte(0) == 0xC2 && byte(1) == 0xA0)
        return 2;
    if (byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) == 0xAF)
        return 3;
    return 0;
}

// The decimal separator of the number that starts at p: "," when the number holds one,
// else "." when it holds exactly one ("12.5"); several dots and no comma only group
// thousands ("1.234.567"). A lone dot is taken for a decimal point because that is how
// a figure copied from elsewhere most often comes ("2.675"); a grouped amount has a comma.
char DecimalSeparator(const char* p, const char* end) {
    int dots = 0;
    while (p < end) {
        if (*p == ',')
            return ',';
        if (*p == '.') {
            ++dots;
            ++p;
        } else if ((*p >= '0' && *p <= '9')) {
            ++p;
        } else if (const int blank = GroupingBlank(p, end)) {
            p += blank;
        } else {
            break;
        }
    }
    return dots == 1 ? '.' : ',';
}

} // namespace

Waluta::Waluta(int zlote, int grosze) : fHundredths(zlote * 100ll + grosze) {}

Waluta::Waluta(double amount) {
    if (std::isnan(amount))
        return;
    const double magnitude = std::fabs(amount);
    if (magnitude * 100.0 >= double(Max) + 0.5) {
        *this = Refused();
        return;
    }
    const double scaled = magnitude * 100.0;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    long long n;
    // Away from a half the binary value decides safely: below 2^30 hundredths the product's
    // error is far below this margin. Larger amounts are decided on their decimal text.
    if (scaled < 1073741824.0 && std::fabs(fraction - 0.5) > 1e-6)
        n = static_cast<long long>(floor) + (fraction > 0.5 ? 1 : 0);
    else
        n = DecimalHundredths(magnitude);
    *this = FromHundredths(amount < 0 ? -n : n);
}

Waluta::Waluta(KLString text) {
    Read(text, *this);
}

Waluta::Reading Waluta::Read(const KLString& source, Waluta& amount) {
    amount = Waluta();
    KLString text(source);
    text.Trim();
    const char* p = text.data;
    const char* end = text.data + text.length;
    while (const int blank = GroupingBlank(p, end))
        p += blank;
    if (p == end)
        return Reading::Empty;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    while (const int blank = GroupingBlank(p, end))
        p += blank;
    const char separator = DecimalSeparator(p, end);
    // Digits are taken exactly: whole złoty, two digits of grosze, and the third digit only
    // for the rounding. Once the whole part is beyond the range it stops growing.
    long long whole = 0;
    int grosze = 0;
    int fractionDigits = 0;
    int roundingDigit = 0;
    bool digits = false;
    bool fraction = false;
    while (p < end) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digits = true;
            const int digit = c - '0';
            if (!fraction) {
                if (whole <= Max)
                    whole = whole * 10 + digit;
            } else if (fractionDigits < 2) {
                grosze = grosze * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == 2) {
                roundingDigit = digit;
                ++fractionDigits;
            }
            ++p;
        } else if (c == separator && !fraction) {
            fraction = true;
            ++p;
        } else if (fraction) {
            break;
        } else if (c == '.') {
            ++p;
        } else if (const int blank = GroupingBlank(p, end)) {
            p += blank;
        } else {
            break;
        }
    }
    if (!digits)
        return Reading::NoNumber;
    if (fractionDigits == 1)
        grosze *= 10;
    const long long n = whole * 100 + grosze + (roundingDigit >= 5 ? 1 : 0);
    if (n > Max) {
        amount = Refused();
        return Reading::BeyondRange;
    }
    amount.fHundredths = negative ? -n : n;
    return Reading::Number;
}

Waluta Waluta::Refused() {
    Waluta result;
    result.fBeyondRange = true;
    return result;
}

Waluta Waluta::FromHundredths(long long hundredths) {
    if (hundredths > Limit || hundredths < -Limit)
        return Refused();
    Waluta result;
    result.fHundredths = hundredths;
    return result;
}

Waluta Waluta::InRange() const {
    return fHundredths > Max || fHundredths < -Max ? Refused() : *this;
}

KLString Waluta::ToString(bool wholeWithoutHundredths) const {
    // Written by hand: the browser formats the price of every goods entry it lists, and
    // printf's reading of its format costs more than the digits.
    const unsigned long long n = fHundredths < 0
                                     ? 0ull - static_cast<unsigned long long>(fHundredths)
                                     : static_cast<unsigned long long>(fHundredths);
    char text[64];
    char* at = text;
    if (fHundredths < 0)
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
    const unsigned long long n = fHundredths < 0
                                     ? 0ull - static_cast<unsigned long long>(fHundredths)
                                     : static_cast<unsigned long long>(fHundredths);
    KLString text;
    if (fHundredths < 0)
        text.Add("minus ");
    const KLString words = NumberToWords::ToWords(static_cast<long long>(n / 100));
    text.Add(words.data);
    char grosze[32];
    std::snprintf(grosze, sizeof grosze, "zł. %02d gr.", int(n % 100));
    text.Add(grosze);
    return text;
}

// A refused part counts as 0 and marks the sum; a sum beyond what the type holds is refused
// as a whole rather than wrapped.
Waluta& Waluta::operator+=(const Waluta& other) {
    const bool refused = fBeyondRange || other.fBeyondRange;
    *this = FromHundredths(fHundredths + other.fHundredths);
    fBeyondRange = fBeyondRange || refused;
    return *this;
}

Waluta Waluta::operator+(const Waluta& other) const {
    if (fBeyondRange || other.fBeyondRange)
        return Refused();
    const Wide sum = Wide(fHundredths) + other.fHundredths;
    return Magnitude(sum) > Limit ? Refused() : FromHundredths(static_cast<long long>(sum));
}

Waluta Waluta::operator-(const Waluta& other) const {
    if (fBeyondRange || other.fBeyondRange)
        return Refused();
    const Wide difference = Wide(fHundredths) - other.fHundredths;
    return Magnitude(difference) > Limit ? Refused()
                                         : FromHundredths(static_cast<long long>(difference));
}

// Hundredths times hundredths are ten-thousandths, divided back to hundredths and rounded.
Waluta Waluta::operator*(const Waluta& other) const {
    if (fBeyondRange || other.fBeyondRange)
        return Refused();
    const Wide product = DivideRounded(Wide(fHundredths) * other.fHundredths, 100);
    return Magnitude(product) > Limit ? Refused() : FromHundredths(static_cast<long long>(product));
}

Waluta Waluta::operator/(const Waluta& other) const {
    if (fBeyondRange || other.fBeyondRange)
        return Refused();
    if (other.fHundredths == 0)
        return Waluta();
    const Wide quotient = DivideRounded(Wide(fHundredths) * 100, other.fHundredths);
    return Magnitude(quotient) > Limit ? Refused()
                                       : FromHundredths(static_cast<long long>(quotient));
}

KLString NettoToBrutto(const KLString& netto, const KLString& stawka) {
    const Waluta net(netto);
    const Waluta rate(stawka);
    const Waluta product = net * rate;
    const Waluta vat = product / Waluta(100);
    const Waluta gross = (vat + net).InRange();
    return gross.ToString(false);
}

KLString BruttoToNetto(const KLString& brutto, const KLString& stawka) {
    const Waluta gross(brutto);
    const Waluta rate(stawka);
    const Waluta divisor = Waluta(100) + rate;
    if (divisor.Hundredths() == 0 && !divisor.BeyondRange())
        return brutto;
    const Waluta scaled = Waluta(100) * gross;
    return (scaled / divisor).InRange().ToString(false);
}

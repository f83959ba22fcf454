#include "invoice/NumberToWords.h"

namespace {

const char* const Units[10] = {
    "", "jeden ", "dwa ", "trzy ", "cztery ", "pięć ", "sześć ", "siedem ", "osiem ", "dziewięć ",
};

const char* const Teens[10] = {
    "dziesięć ",   "jedenaście ", "dwanaście ",    "trzynaście ",  "czternaście ",
    "piętnaście ", "szesnaście ", "siedemnaście ", "osiemnaście ", "dziewiętnaście ",
};

const char* const Tens[10] = {
    "",
    "",
    "dwadzieścia ",
    "trzydzieści ",
    "czterdzieści ",
    "pięćdziesiąt ",
    "sześćdziesiąt ",
    "siedemdziesiąt ",
    "osiemdziesiąt ",
    "dziewięćdziesiąt ",
};

const char* const Hundreds[10] = {
    "",         "sto ",      "dwieście ",  "trzysta ",  "czterysta ",
    "pięćset ", "sześćset ", "siedemset ", "osiemset ", "dziewięćset ",
};

struct GroupWords {
    const char* one;
    const char* few;  // 2 to 4, 22 to 24, ... but not 12 to 14
    const char* many; // everything else
};

// The long scale Polish uses: a miliard is a thousand millions, a bilion a million millions.
// With trylion every whole number of 64 bits has its words.
struct Scale {
    unsigned long long size;
    GroupWords words;
};

const Scale Scales[] = {
    {1000000000000000000ull, {"trylion ", "tryliony ", "trylionów "}},
    {1000000000000000ull, {"biliard ", "biliardy ", "biliardów "}},
    {1000000000000ull, {"bilion ", "biliony ", "bilionów "}},
    {1000000000ull, {"miliard ", "miliardy ", "miliardów "}},
    {1000000ull, {"milion ", "miliony ", "milionów "}},
    {1000ull, {"tysiąc ", "tysiące ", "tysięcy "}},
};

// "count" groups followed by the rest, with the plural form the Polish counting rules give.
KLString Group(unsigned long long n, unsigned long long size, const GroupWords& words) {
    const unsigned long long count = n / size;
    KLString text;
    if (count == 1) {
        text.Add(words.one);
    } else {
        text = NumberToWords::_towords(count);
        const unsigned long long lastTwo = count % 100;
        const unsigned long long last = count % 10;
        const bool many = (lastTwo >= 6 && lastTwo <= 19) || last < 2 || last > 4;
        text.Add(many ? words.many : words.few);
    }
    const KLString rest = NumberToWords::_towords(n - count * size);
    text.Add(rest.data);
    return text;
}

} // namespace

KLString NumberToWords::ToWords(long long n) {
    if (n == 0)
        return KLString("zero ");
    if (n > 0)
        return _towords(static_cast<unsigned long long>(n));
    // The magnitude is taken in unsigned arithmetic, so the most negative value has one too.
    KLString text("minus ");
    const KLString words = _towords(0ull - static_cast<unsigned long long>(n));
    text.Add(words.data);
    return text;
}

KLString NumberToWords::_towords(unsigned long long n) {
    if (n < 10)
        return KLString(Units[n]);
    for (const Scale& scale : Scales)
        if (n >= scale.size)
            return Group(n, scale.size, scale.words);

    KLString text(Hundreds[n / 100]);
    const unsigned long long r = n % 100;
    if (r >= 10 && r <= 19) {
        text.Add(Teens[r - 10]);
        return text;
    }
    text.Add(Tens[r / 10]);
    text.Add(Units[n % 10]);
    return text;
}

/*
 * Converts the texts of an invoice into dates, rates, payment details, tokens and decimals, and
 * refuses what does not fit. The helpers scan bytes: a position moves forward through a trimmed
 * copy, and the caller checks what is left over. Payment reading ties them together, searching a
 * lower-case copy and cutting the date from the original at the same offset. Nothing is kept
 * between calls.
 */
#include "ksef/KsefMapping.h"

#include <cstdio>
#include <cstring>

namespace ksef {

namespace {

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text without blanks at either end, as a standard string (a text may hold NUL bytes,
// which are kept and later refused).
std::string Trimmed(const KLString& text) {
    int begin = 0;
    int end = text.length;
    while (begin < end && IsBlank(static_cast<unsigned char>(text.data[begin])))
        ++begin;
    // Stopping at `begin` gives an empty string for a text of blanks alone.
    while (end > begin && IsBlank(static_cast<unsigned char>(text.data[end - 1])))
        --end;
    return std::string(text.data + begin, size_t(end - begin));
}

// One or two digits, then the separator (or the end for the year).
bool ReadNumber(const std::string& s, size_t& at, int minDigits, int maxDigits, int& value) {
    value = 0;
    int digits = 0;
    // Reading stops at maxDigits even if more digits follow, so callers check the next byte:
    // "123." with a limit of two gives 12 and leaves `at` on the 3, where IsoDate expects a point.
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < maxDigits) {
        value = value * 10 + (s[at] - '0');
        ++at;
        ++digits;
    }
    return digits >= minDigits;
}

// The month indexes the table, so it must be 1 to 12 on entry. 2000 is a leap year, 1900 is not.
int DaysInMonth(int month, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// `word` must be given in lower case, since just `s` is folded, and in ASCII letters alone.
bool LowerEquals(const std::string& s, const char* word) {
    if (s.size() != std::strlen(word))
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// Lower case, Polish letters too, each letter in as many bytes as before.
std::string Folded(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = char(c - 'A' + 'a');
        } else if (i + 1 < out.size()) {
            unsigned char& next = reinterpret_cast<unsigned char&>(out[i + 1]);
            // Ą Ć Ę (C4 84, 86, 98), Ł Ń Ś Ź Ż (C5 81, 83, 9A, B9, BB), Ó (C3 93).
            if ((c == 0xC4 && (next == 0x84 || next == 0x86 || next == 0x98)) ||
                (c == 0xC5 &&
                 (next == 0x81 || next == 0x83 || next == 0x9A || next == 0xB9 || next == 0xBB))) {
                // In these two blocks the small letter directly follows its capital: Ą is C4 84, ą
                // is C4 85. The step of `i` then passes over the changed byte.
                ++next;
                ++i;
            } else if (c == 0xC3 && next == 0x93) {
                // Ó and ó lie 0x20 apart, so adding one would give another letter.
                next = 0xB3;
                ++i;
            }
        }
    }
    return out;
}

// Past blanks, commas and colons: "Przelew, termin: ...".
size_t SkipPunctuation(const std::string& s, size_t at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == ',' || s[at] == ':'))
        ++at;
    // An unchanged position tells the caller that no separator stood there.
    return at;
}

// "14 dni", "1 dzień", "30 dnia": a term counted in days, at most 9999 of them.
bool DaysTerm(const std::string& folded, int& days, std::string& unit) {
    size_t at = 0;
    int value = 0;
    // A fifth digit refuses the text; otherwise "12345 dni" would leave "5 dni" behind a value of
    // 1234.
    if (!ReadNumber(folded, at, 1, 4, value) ||
        (at < folded.size() && folded[at] >= '0' && folded[at] <= '9'))
        return false;
    while (at < folded.size() && folded[at] == ' ')
        ++at;
    const std::string word = folded.substr(at);
    if (word != "dni" && word != "dnia" && word != "dzień")
        return false;
    // Set after the whole text has matched, so a refused one leaves termDays at -1.
    days = value;
    unit = word;
    return true;
}

// Characters an XML document cannot carry (controls below the blank) and those KSeF refuses
// besides: the C1 controls but the line break U+0085, and the non-characters.
bool Refused(unsigned code) {
    if (code < 0x20)
        return true;
    if (code >= 0x7F && code <= 0x9F && code != 0x85)
        return true;
    if (code >= 0xFDD0 && code <= 0xFDEF)
        return true;
    // The mask drops the plane and the lowest bit, so one test catches both codes: 0x1FFFF gives
    // 0xFFFE.
    return (code & 0xFFFE) == 0xFFFE;
}

// Decodes one UTF-8 sequence at `p`; false for a malformed, overlong or surrogate one.
bool DecodeUtf8(const unsigned char* p, const unsigned char* end, unsigned& code, int& size) {
    const unsigned char c = p[0];
    if (c < 0x80) {
        code = c;
        size = 1;
        return true;
    }
    unsigned minimum;
    if ((c & 0xE0) == 0xC0) {
        size = 2;
        code = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        size = 3;
        code = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        size = 4;
        code = c & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (end - p < size)
        return false;
    for (int i = 1; i < size; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        // Each further byte adds six bits: C4 85 starts as 4 and becomes 4 * 64 + 5 = 261, U+0105.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // A code below `minimum` would have fitted in fewer bytes, as C0 80 for zero.
    return code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

} // namespace

bool IsoDate(const KLString& text, std::string& iso) {
    iso.clear();
    const std::string s = Trimmed(text);
    size_t at = 0;
    int day, month, year;
    if (!ReadNumber(s, at, 1, 2, day) || at >= s.size() || s[at++] != '.')
        return false;
    if (!ReadNumber(s, at, 1, 2, month) || at >= s.size() || s[at++] != '.')
        return false;
    // Exactly four digits up to the end: "1.2.26" and "1.2.2026 r." are both refused.
    if (!ReadNumber(s, at, 4, 4, year) || at != s.size())
        return false;
    // The month is tested before DaysInMonth uses it as an index, so this order must stay.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) || year < 1)
        return false;
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    iso = out;
    return true;
}

bool RateOf(const KLString& text, Rate& rate) {
    struct Entry {
        const char* text;
        Rate rate;
    };
    static const Entry table[] = {
        {"23", {"23", RateGroup::Basic}},        {"22", {"22", RateGroup::Basic}},
        {"8", {"8", RateGroup::Reduced1}},       {"7", {"7", RateGroup::Reduced1}},
        {"5", {"5", RateGroup::Reduced2}},       {"3", {"3", RateGroup::Reduced2}},
        {"0", {"0 KR", RateGroup::Zero}},        {"zw", {"zw", RateGroup::Exempt}},
        {"np", {"np I", RateGroup::NotSubject}}, {"nd", {"np I", RateGroup::NotSubject}},
    };
    std::string s = Trimmed(text);
    // Figures may drop a "%" and must then match exactly, so "23 %" becomes "23" but "08" is
    // unknown. Words are compared in either case and keep a "%", which makes them fail.
    const bool figure = !s.empty() && s[0] >= '0' && s[0] <= '9';
    if (figure && s.size() > 1 && s.back() == '%') {
        s.pop_back();
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
    }
    for (const Entry& entry : table) {
        const bool match = figure ? s == entry.text : LowerEquals(s, entry.text);
        if (match) {
            rate = entry.rate;
            return true;
        }
    }
    return false;
}

bool PaymentOf(const KLString& text, Payment& payment) {
    // Clears what an earlier call left in a reused object.
    payment = Payment();
    const std::string s = Trimmed(text);
    if (s.empty())
        return true;
    // Folding keeps every byte where it was, so places found in it hold in the text too.
    const std::string folded = Folded(s);
    if (folded == "gotówka") {
        payment.form = Payment::Cash;
        return true;
    }
    if (folded == "karta") {
        payment.form = Payment::Card;
        return true;
    }
    static const char Transfer[] = "przelew";
    if (folded.compare(0, sizeof Transfer - 1, Transfer) == 0) {
        size_t at = SkipPunctuation(folded, sizeof Transfer - 1);
        if (at == sizeof Transfer - 1 && at < folded.size()) {
            // "przelewem": another word.
            payment.form = Payment::Other;
            payment.description = text;
            return true;
        }
        static const char Term[] = "termin";
        const size_t afterTerm = at + sizeof Term - 1;
        // The word must end the text or be followed by a separator, so "terminowo" does not count.
        const bool termWord =
            folded.compare(at, sizeof Term - 1, Term) == 0 &&
            (afterTerm == folded.size() || SkipPunctuation(folded, afterTerm) > afterTerm);
        if (termWord)
            at = SkipPunctuation(folded, at + sizeof Term - 1);
        const std::string term = s.substr(at);
        if (term.empty() && !termWord) {
            payment.form = Payment::Transfer;
            return true;
        }
        // Tried before the date, with or without "termin": "przelew, termin 7 dni" gives 7 and
        // "dni".
        if (DaysTerm(folded.substr(at), payment.termDays, payment.termUnit)) {
            payment.form = Payment::Transfer;
            return true;
        }
        // After "termin" (as the form's button writes it) a date must follow; without the
        // word, a text that is no date is a description of its own.
        const bool looksLikeDate = term.find('.') != std::string::npos &&
                                   term.find_first_not_of("0123456789.") == std::string::npos;
        // "Przelew 31.02.2026" looks like a date and is refused, while "Przelew po odbiorze" falls
        // through and is kept as a description.
        if (termWord || looksLikeDate) {
            payment.form = Payment::Transfer;
            if (!IsoDate(KLString(term.c_str()), payment.dueDate)) {
                payment.badDueDate = term;
                return false;
            }
            return true;
        }
    }
    payment.form = Payment::Other;
    payment.description = text;
    return true;
}

bool TokenText(const KLString& text, std::string& token, int& characters) {
    token.clear();
    characters = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data);
    const unsigned char* end = p + (text.length > 0 ? text.length : 0);
    bool pendingBlank = false;
    while (p < end) {
        unsigned code;
        int size;
        if (!DecodeUtf8(p, end, code, size))
            return false;
        // The range test comes before the narrowing cast, which would turn U+0120 into a blank.
        // Tabs and line breaks must be caught here, as Refused rejects them.
        if (code < 0x80 && IsBlank(static_cast<unsigned char>(code))) {
            // A blank is held back until another character follows. Leading ones find the token
            // empty and trailing ones are not written: " a\t\nb " becomes "a b", three characters.
            pendingBlank = !token.empty();
            ++p;
            continue;
        }
        if (Refused(code))
            return false;
        if (pendingBlank) {
            token.push_back(' ');
            ++characters;
            pendingBlank = false;
        }
        token.append(reinterpret_cast<const char*>(p), size_t(size));
        ++characters;
        p += size;
    }
    return true;
}

std::string Decimal(long long hundredths) {
    const bool negative = hundredths < 0;
    // Negating as unsigned also works for the smallest long long, whose positive value does not
    // fit the signed type.
    const unsigned long long magnitude = negative
                                             ? 0ull - static_cast<unsigned long long>(hundredths)
                                             : static_cast<unsigned long long>(hundredths);
    char out[40];
    // The sign is printed apart because the whole part of -5 is zero and would lose it; the result
    // is "-0.05".
    std::snprintf(out, sizeof out, "%s%llu.%02llu", negative ? "-" : "", magnitude / 100,
                  magnitude % 100);
    return out;
}

} // namespace ksef

#include "invoice/StawkaGrupa.h"

#include "invoice/Waluta.h"

#include <string>

namespace {

// Bytes of a blank at i: a blank, a tab, a no-break blank (U+00A0) or a narrow one (U+202F).
size_t BlankAt(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    if (byte(0) == ' ' || byte(0) == '\t')
        return 1;
    if (byte(0) == 0xC2 && byte(1) == 0xA0)
        return 2;
    if (byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) == 0xAF)
        return 3;
    return 0;
}

// Blanks off both ends.
std::string Trimmed(const std::string& s) {
    size_t begin = 0;
    while (const size_t blank = BlankAt(s, begin))
        begin += blank;
    size_t end = begin;
    for (size_t i = begin; i < s.size();) {
        if (const size_t blank = BlankAt(s, i)) {
            i += blank;
        } else {
            ++i;
            end = i;
        }
    }
    return s.substr(begin, end - begin);
}

KLString Text(const std::string& s) {
    return KLString(s.c_str(), int(s.size()));
}

} // namespace

KLString StawkaGrupa(const KLString& stawka) {
    std::string text = Trimmed(std::string(stawka.data, size_t(stawka.length)));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (!text.empty() && text.back() == '%') {
        text.pop_back();
        text = Trimmed(text);
    }
    // A number only when the whole text is one ("2 3" too): "23abc" stays as typed, for
    // whoever checks the rate texts to see.
    std::string digits;
    for (size_t i = 0; i < text.size();)
        if (const size_t blank = BlankAt(text, i))
            i += blank;
        else
            digits.push_back(text[i++]);
    int separators = 0;
    bool number = !digits.empty() && digits != "-";
    for (size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == ',' || c == '.')
            ++separators;
        else if ((c < '0' || c > '9') && !(c == '-' && i == 0))
            number = false;
    }
    Waluta rate;
    if (!number || separators > 1 || Waluta::Read(Text(digits), rate) != Waluta::Reading::Number)
        return Text(text);
    const KLString figures = rate.ToString(true);
    std::string written(figures.data, size_t(figures.length));
    // "5,50" is written "5,5": a rate has no grosze to show.
    if (written.find(',') != std::string::npos && written.back() == '0')
        written.pop_back();
    return Text(written);
}

/*
 * Builds the correction's number from a format by one walk that serves both checking and filling.
 * FormatPoprawny runs it with no output, and Numer runs it again to write the text, falling back
 * to DomyslnyFormat when the check fails. With that default, number 7 and year 2024 give
 * "KOR/00007/2024".
 */
#include "invoice/NumerKorekty.h"

#include <cstdio>
#include <string>

namespace {

// Walks the format: appends its text to `out` (when given) with the fields filled from
// `values`; false when the format holds anything but text, "%%" and exactly two fields.
bool Walk(const KLString& format, const int (&values)[2], std::string* out) {
    int field = 0;
    const char* p = format.data;
    const char* end = format.data + format.length;
    while (p < end) {
        if (*p != '%') {
            if (out)
                out->push_back(*p);
            ++p;
            continue;
        }
        ++p;
        if (p < end && *p == '%') {
            if (out)
                out->push_back('%');
            ++p;
            continue;
        }
        // The leading zero is taken apart from the width, so "%05i" is zero filling with width 5
        // and the zero does not count towards the two digits.
        bool zeros = false;
        if (p < end && *p == '0') {
            zeros = true;
            ++p;
        }
        int width = 0, digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            width = width * 10 + (*p - '0');
            ++p;
            if (++digits > 2)
                return false;
        }
        // Refusing a third field here also keeps values[field] inside its two elements.
        if (p >= end || (*p != 'i' && *p != 'd') || field >= 2)
            return false;
        ++p;
        if (out) {
            char text[32];
            std::snprintf(text, sizeof text, zeros ? "%0*d" : "%*d", width, values[field]);
            out->append(text);
        }
        ++field;
    }
    return field == 2;
}

} // namespace

namespace numer_korekty {

bool FormatPoprawny(const KLString& format) {
    return format.length > 0 && Walk(format, {0, 0}, nullptr);
}

KLString Numer(const KLString& format, int number, int year) {
    std::string out;
    const int values[2] = {number, year};
    if (!FormatPoprawny(format) || !Walk(format, values, &out)) {
        out.clear();
        Walk(KLString(DomyslnyFormat), values, &out);
    }
    return KLString(out.c_str());
}

} // namespace numer_korekty

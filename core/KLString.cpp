#include "core/KLString.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

char* CopyOf(const char* s, int length) {
    char* buffer = new char[length + 1];
    if (length > 0)
        std::memcpy(buffer, s, length);
    buffer[length] = '\0';
    return buffer;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

KLString::KLString() : data(CopyOf("", 0)), length(0) {}

// A null pointer is taken as an empty text, so no caller can make a string without a buffer.
KLString::KLString(const char* s) {
    length = s ? int(std::strlen(s)) : 0;
    data = CopyOf(s ? s : "", length);
}

KLString::KLString(const KLString& other)
    : data(CopyOf(other.data, other.length)), length(other.length) {}

KLString& KLString::operator=(const KLString& other) {
    if (this != &other) {
        char* copy = CopyOf(other.data, other.length);
        delete[] data;
        data = copy;
        length = other.length;
    }
    return *this;
}

KLString::~KLString() {
    delete[] data;
}

void KLString::Add(const char* s) {
    if (!s)
        return;
    const int added = int(std::strlen(s));
    char* joined = new char[length + added + 1];
    std::memcpy(joined, data, length);
    std::memcpy(joined + length, s, added + 1);
    delete[] data;
    data = joined;
    length += added;
}

void KLString::Trim() {
    int lead = 0;
    while (lead < length && IsBlank(data[lead]))
        ++lead;
    if (lead > 0) {
        std::memmove(data, data + lead, length - lead + 1);
        length -= lead;
    }
    while (length > 0 && IsBlank(data[length - 1]))
        data[--length] = '\0';
}

bool KLString::operator==(const KLString& other) const {
    return length == other.length && std::memcmp(data, other.data, length) == 0;
}

// A number beyond the range of int gives the nearest bound (INT_MIN or INT_MAX), so a
// payment term typed as a huge number stays a huge number rather than wrapping around.
int KLString::ToInt() {
    const long value = std::strtol(data, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

bool KLString::ContainsString(const KLString& what) {
    const KLString text = GetOEM();
    const KLString pattern = what.GetOEM();
    for (int i = 0; i + pattern.length <= text.length; ++i) {
        int j = 0;
        while (j < pattern.length && FoldAscii(text.data[i + j]) == FoldAscii(pattern.data[j]))
            ++j;
        if (j == pattern.length)
            return true;
    }
    return false;
}

KLString KLString::GetOEM() const {
    KLString copy(*this);
    copy.MakeOEM();
    return copy;
}

void KLString::MakeOEM() {
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            data[i] = '_';
}

void KLString::MakeFileName() {
    for (int i = 0; i < length; ++i)
        if (data[i] != '\0' && std::strchr(" &*/:;?\\|", data[i]))
            data[i] = '_';
}

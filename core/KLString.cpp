#include "core/KLString.h"

#include "core/LoadArena.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// How the loose search sees a byte: every byte of a non-ASCII character as "_", ASCII
// letters without their case.
char SearchFold(char c) {
    if (static_cast<unsigned char>(c) >= 0x80)
        return '_';
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

// A text made while a store loads takes its room from the load's arena.
void KLString::Allocate(int count) {
    if (count < InlineSize) {
        data = inlineBytes;
        return;
    }
    void* room = LoadArena::Allocate(size_t(count) + 1);
    data = room ? static_cast<char*>(room) : new char[size_t(count) + 1];
}

void KLString::Release() {
    if (!IsInline() && !LoadArena::Release(data))
        delete[] data;
}

KLString::KLString() : data(inlineBytes), length(0) {
    inlineBytes[0] = '\0';
}

// A null pointer is taken as an empty text, so no caller can make a string without a buffer.
KLString::KLString(const char* s) : KLString(s, s ? INT_MAX : 0) {}

KLString::KLString(const char* s, int count) {
    length = (s && count > 0) ? int(strnlen(s, size_t(count))) : 0;
    Allocate(length);
    if (length > 0)
        std::memcpy(data, s, size_t(length));
    data[length] = '\0';
}

KLString::KLString(const KLString& other) : KLString(other.data, other.length) {}

void KLString::Assign(const char* s, int count) {
    const int newLength = (s && count > 0) ? int(strnlen(s, size_t(count))) : 0;
    if (newLength >= InlineSize || !IsInline()) {
        KLString copy(s, newLength);
        *this = static_cast<KLString&&>(copy);
        return;
    }
    if (newLength > 0)
        std::memmove(inlineBytes, s, size_t(newLength));
    inlineBytes[newLength] = '\0';
    length = newLength;
}

KLString::KLString(KLString&& other) noexcept : length(other.length) {
    if (other.IsInline()) {
        data = inlineBytes;
        std::memcpy(inlineBytes, other.inlineBytes, InlineSize);
    } else {
        data = other.data;
    }
    other.data = other.inlineBytes;
    other.inlineBytes[0] = '\0';
    other.length = 0;
}

KLString& KLString::operator=(const KLString& other) {
    if (this != &other) {
        KLString copy(other);
        *this = static_cast<KLString&&>(copy);
    }
    return *this;
}

KLString& KLString::operator=(KLString&& other) noexcept {
    if (this != &other) {
        Release();
        length = other.length;
        if (other.IsInline()) {
            data = inlineBytes;
            std::memcpy(inlineBytes, other.inlineBytes, InlineSize);
        } else {
            data = other.data;
        }
        other.data = other.inlineBytes;
        other.inlineBytes[0] = '\0';
        other.length = 0;
    }
    return *this;
}

KLString::~KLString() {
    Release();
}

// The text added may be a part of this string itself.
void KLString::Add(const char* s) {
    if (!s)
        return;
    const size_t added = std::strlen(s);
    if (added == 0)
        return;
    const int joinedLength = length + int(added);
    if (IsInline() && joinedLength < InlineSize) {
        std::memmove(data + length, s, added + 1);
        length = joinedLength;
        return;
    }
    char* joined = new char[size_t(joinedLength) + 1];
    std::memcpy(joined, data, size_t(length));
    std::memcpy(joined + length, s, added + 1);
    Release();
    data = joined;
    length = joinedLength;
}

KLString KLString::Joined(std::initializer_list<const char*> pieces) {
    size_t total = 0;
    for (const char* piece : pieces)
        if (piece)
            total += std::strlen(piece);
    KLString text;
    if (total == 0)
        return text;
    if (total > size_t(INT_MAX) - 1)
        total = size_t(INT_MAX) - 1;
    text.Allocate(int(total));
    size_t at = 0;
    for (const char* piece : pieces) {
        if (!piece)
            continue;
        const size_t n = std::min(std::strlen(piece), total - at);
        std::memcpy(text.data + at, piece, n);
        at += n;
    }
    text.data[at] = '\0';
    text.length = int(at);
    return text;
}

void KLString::Trim() {
    int lead = 0;
    while (lead < length && IsBlank(data[lead]))
        ++lead;
    if (lead > 0) {
        std::memmove(data, data + lead, size_t(length - lead) + 1);
        length -= lead;
    }
    while (length > 0 && IsBlank(data[length - 1]))
        data[--length] = '\0';
}

bool KLString::operator==(const KLString& other) const {
    return length == other.length && std::memcmp(data, other.data, size_t(length)) == 0;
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

// The same comparison as between the GetOEM copies of both texts, made without the copies:
// every search box runs this over a whole store at each keystroke.
bool KLString::ContainsString(const KLString& what) {
    for (int i = 0; i + what.length <= length; ++i) {
        int j = 0;
        while (j < what.length && SearchFold(data[i + j]) == SearchFold(what.data[j]))
            ++j;
        if (j == what.length)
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

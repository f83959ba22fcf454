#pragma once

#include <initializer_list>

// The one text type of the program: an owned, NUL-terminated byte buffer. UTF-8 text is
// handled byte by byte: lengths and positions count bytes, not characters.
//
// Short texts (units, VAT rates, prices, postal codes, most towns) live inside the string
// itself, so a store of a hundred thousand records does not make a heap block for each of
// them. Either way `data` points at the string's own bytes, which no other string shares.
class KLString {
public:
    KLString();
    KLString(const char* s);
    // The first `count` bytes of `s`, or fewer when a NUL comes first.
    KLString(const char* s, int count);
    KLString(const KLString& other);
    KLString(KLString&& other) noexcept;
    KLString& operator=(const KLString& other);
    KLString& operator=(KLString&& other) noexcept;
    ~KLString();

    // Becomes the first `count` bytes of `s` (fewer when a NUL comes first), reusing its own
    // room where the text fits.
    void Assign(const char* s, int count);
    void Add(const char* s);
    // The pieces one after the other (a null piece is empty), made with one heap block at
    // most: a line of a store browser is joined from eight pieces for every entry.
    static KLString Joined(std::initializer_list<const char*> pieces);
    void Trim();
    bool operator==(const KLString& other) const;
    int ToInt();
    bool ContainsString(const KLString& what);
    KLString GetOEM() const;
    void MakeOEM();
    void MakeFileName();

    char* data;
    int length;

private:
    static constexpr int InlineSize = 20;
    bool IsInline() const { return data == inlineBytes; }
    // Makes room for `count` bytes and the NUL; the old bytes are not kept.
    void Allocate(int count);
    void Release();

    char inlineBytes[InlineSize];
};

#pragma once

// The one text type of the program: an owned, NUL-terminated byte buffer. UTF-8 text is
// handled byte by byte: lengths and positions count bytes, not characters.
class KLString {
public:
    KLString();
    KLString(const char* s);
    KLString(const KLString& other);
    KLString& operator=(const KLString& other);
    ~KLString();

    void Add(const char* s);
    void Trim();
    bool operator==(const KLString& other) const;
    int ToInt();
    bool ContainsString(const KLString& what);
    KLString GetOEM() const;
    void MakeOEM();
    void MakeFileName();

    char* data;
    int length;
};

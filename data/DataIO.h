#pragma once

// Base of the tagged data file reader and writer: the byte-order helper they share.
class DataIO {
public:
    void InvertDWORD(unsigned& value);
};

// A four-letter code packed with its first letter in the most significant byte, so the
// letters appear in reading order in a file: Tag("DB_T") == 0x44425F54.
constexpr unsigned Tag(const char (&code)[5]) {
    return (unsigned(static_cast<unsigned char>(code[0])) << 24) |
           (unsigned(static_cast<unsigned char>(code[1])) << 16) |
           (unsigned(static_cast<unsigned char>(code[2])) << 8) |
           unsigned(static_cast<unsigned char>(code[3]));
}

#pragma once

// Base of the tagged data file reader and writer: the byte-order helper they share.
class DataIO {
public:
    void InvertDWORD(unsigned& value);
};

// A four-letter code packed with its first letter in the most significant byte, so the
// letters appear in reading order in a file: Tag("DB_T") == 0x44425F54. Always made while
// compiling: the readers compare words with it in their inner loops.
consteval unsigned Tag(const char (&code)[5]) {
    return (unsigned(static_cast<unsigned char>(code[0])) << 24) |
           (unsigned(static_cast<unsigned char>(code[1])) << 16) |
           (unsigned(static_cast<unsigned char>(code[2])) << 8) |
           unsigned(static_cast<unsigned char>(code[3]));
}

// What reading one of the program's own files found.
enum class FileState {
    Missing, // no such file, or it cannot be opened
    Foreign, // a file of another kind (another magic, or too short to carry one)
    Loaded,  // the file was read whole
    Damaged, // the file has the wanted magic but is cut short or does not hold what it says
    // The name is there but cannot be read: no permission, a read error, or not a regular
    // file (a directory, a FIFO, a device, a symbolic link). It is no missing file: starting
    // empty and saving over it would throw away what it holds, so it is left as it is.
    Unreadable,
};

#pragma once

#include <string>

#include "core/KLString.h"
#include "data/DataIO.h"

// Collects the body of a tagged data file in memory and writes the whole file at once.
class DataSaver : public DataIO {
public:
    DataSaver();
    ~DataSaver();
    DataSaver(const DataSaver&) = delete;
    DataSaver& operator=(const DataSaver&) = delete;

    void Realloc(int size);
    void CheckSize(int count);
    void AddDword(unsigned value);
    void AddString(unsigned tag, const KLString& text);
    // `error`, when given, receives why the write failed (an errno, see WriteFileAtomically).
    bool SaveToFile(unsigned magic, unsigned version, const char* path, int* error = nullptr);
    // The bytes SaveToFile would write (header and body); false, and `file` untouched, when
    // the body is incomplete.
    bool SaveToMemory(unsigned magic, unsigned version, std::string& file) const;

    unsigned char* buffer;
    int capacity;
    int length;
    // Set when a piece could not be appended (no memory, or a body beyond 2 GiB): such a
    // body is incomplete, so SaveToFile refuses to write it over a good file.
    bool failed;
    // The name under which a save to `path` writes before it renames the file into place:
    // "<path>.tmp" and six hexadecimal digits of `number`.
    static std::string TemporaryName(const std::string& path, unsigned number);

private:
    // Buffers of this many bytes or more are pages of their own.
    static constexpr int MappedSize = 1 << 20;
    static unsigned char* Allocate(int size);
    static void Free(unsigned char* block, int size);
    void PutHeader(unsigned char* header, unsigned magic, unsigned version) const;
};

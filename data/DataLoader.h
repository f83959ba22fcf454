#pragma once

#include <cstddef>

#include "core/KLString.h"
#include "data/DataIO.h"

// Reads a whole tagged data file into memory and hands out its words and texts in order.
// The bytes may come from a file or from memory; both go through the same checks.
class DataLoader : public DataIO {
public:
    DataLoader();
    ~DataLoader();
    DataLoader(const DataLoader&) = delete;
    DataLoader& operator=(const DataLoader&) = delete;

    bool Load(unsigned magic, const char* path);
    // The same for the bytes of a whole file held in memory (header and body).
    bool LoadFromMemory(unsigned magic, const void* bytes, std::size_t size);
    // Reads the body of `whole`, which must stay loaded meanwhile, from `at` on: a loader of
    // its own position over the same bytes, so that parts of one body are read side by side.
    // The bytes stay `whole`'s.
    void ReadPartOf(const DataLoader& whole, int at);
    unsigned GetDword();
    KLString GetString();
    // The same text read straight into `text`, which keeps its room where the text fits.
    void GetString(KLString& text);

    unsigned char* buffer;
    int length;
    int position;
    unsigned magic;
    unsigned version;
    // Set once a read wanted more bytes than the body had left; such a read yields 0 or an
    // empty text and moves the position to the end, so every read loop stops.
    bool pastEnd;
    // Set, a text read only moves the position past it and gives nothing (the text given to
    // GetString(text) stays as it was): walking records to find where they begin then
    // copies no text. Positions move exactly as they do when texts are read.
    bool skipTexts = false;
    // What the last load found: Loaded exactly when it returned true; Damaged for a file of
    // the wanted kind that is shorter than its header or than the body it announces.
    FileState state;

private:
    std::size_t mappedSize = 0; // the buffer's own pages, or 0 when it was allocated
    bool borrowed = false;      // the buffer is another loader's (ReadPartOf)

    void Reset();
    bool AllocateBuffer(std::size_t size);
    void FreeBuffer();
    // Checks the first bytes of a file (as many as there are, up to 12) against the wanted
    // magic and the size of the whole file; on success allocates the body buffer.
    bool AcceptHeader(unsigned wanted, const unsigned char* header, std::size_t headerBytes,
                      unsigned long long fileSize);
};

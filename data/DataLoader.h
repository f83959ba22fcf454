#pragma once

#include "core/KLString.h"
#include "data/DataIO.h"

// Reads a whole tagged data file into memory and hands out its words and texts in order.
class DataLoader : public DataIO {
public:
    DataLoader();
    ~DataLoader();
    DataLoader(const DataLoader&) = delete;
    DataLoader& operator=(const DataLoader&) = delete;

    bool Load(unsigned magic, const char* path);
    unsigned GetDword();
    KLString GetString();

    unsigned char* buffer;
    int length;
    int position;
    unsigned magic;
    unsigned version;
    // Set once a read wanted more bytes than the body had left; such a read yields 0 or an
    // empty text and moves the position to the end, so every read loop stops.
    bool pastEnd;
};

#pragma once

#include <cstddef>

#include "core/KLString.h"
#include "data/DataIO.h"

class DataLoader;
class DataSaver;

// The settings of the program: the seller's own data every new invoice starts with, the next
// invoice number, the usual place of issue and four switches. Members are named after their
// tags in ".kalmeno/config.dat". A switch is on exactly when it is 1.
class KLConfig {
public:
    KLConfig();

    bool LoadFromFile();
    bool SaveToFile();
    // The same with another file name; the forms above use ".kalmeno/config.dat".
    bool LoadFromFile(const char* path);
    // `error`, when given, receives why the write failed (an errno).
    bool SaveToFile(const char* path, int* error = nullptr);
    // The load, telling a missing or foreign file from a damaged one (cut short, an unknown
    // item, another version); LoadFromFile is true exactly when this gives Loaded.
    FileState Read(const char* path);
    FileState ReadFromMemory(const void* bytes, std::size_t size);
    // Appends the body of the configuration file to the saver.
    void SaveTo(DataSaver& saver) const;
    static constexpr unsigned Magic = Tag("conf");
    // The range of invoice numbers: eight digits at most, so a number and the year always
    // make a file name and a printed number of the usual width. A file holding a next number
    // outside it is damaged.
    static constexpr int MinNumber = 1;
    static constexpr int MaxNumber = 99999999;
    static bool InRange(long long number) { return number >= MinNumber && number <= MaxNumber; }
    static constexpr unsigned Version = 1;

    int fNum;      // next invoice number
    KLString sNaz; // seller name
    KLString sAdr; // seller street address
    KLString sKdP; // seller postal code
    KLString sMia; // seller town
    KLString sNID; // seller identification number
    KLString sBnk; // seller bank
    KLString sKnt; // seller account number
    KLString fMie; // place of issue
    int dTow;      // saving an invoice adds its goods to the goods store
    int dKon;      // saving an invoice adds its buyer to the contractor store
    int dKod;      // saving an invoice records the postal codes and towns
    int uKod;      // a typed postal code fills in its town
    // The correction invoices' own number series: the next number and the format it is
    // written by (numer_korekty). Written to the file only when they are not the defaults,
    // so a configuration that never issued a correction keeps its bytes.
    int kNum;      // next correction number
    KLString kFmt; // "KOR/%05i/%04i"

    static constexpr const char* FileName = ".kalmeno/config.dat";

private:
    FileState ReadFrom(DataLoader& loader);
};

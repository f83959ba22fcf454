#pragma once

#include <cstddef>
#include <vector>

#include "core/KLString.h"
#include "core/Types.h"
#include "data/DataIO.h"
#include "data/DatabaseEntry.h"

// A growable list of entries of one kind, kept for the whole run and saved to one tagged
// data file: a word with the entry count, then the records back to back.
class DataBase {
public:
    DataBase();
    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    void Realloc(int more);
    void Add(DatabaseEntry* entry);
    void Remove(DatabaseEntry* entry);
    int GetIndex(DatabaseEntry* entry);
    DatabaseEntry* CreateNewObject();
    uint32 GetAddMessage();
    // Appends the entries of the store file; what the file was found to be (a damaged file
    // keeps the entries read from it).
    FileState LoadFromFile(const char* path, unsigned magic);
    // The same for the bytes of a whole store file held in memory.
    FileState LoadFromMemory(const void* bytes, std::size_t size, unsigned magic);
    bool SaveToFile(const char* path, unsigned magic, unsigned version);
    // Appends the body of the store file (the count, then the records) to the saver.
    void SaveTo(DataSaver& saver);

    DatabaseEntry** entries;
    int capacity;
    int count;
    KLString title;
    DataBase* link;           // receives removed entries; null: they are destroyed
    DatabaseEntry* prototype; // makes the new entries; null: the store cannot create or load

    // A load of more records than this makes its entries in parts of about this many
    // records, side by side on threads of their own (the entries, their order and what the
    // load tells are those of a load record by record).
    static int loadPartRecords;

private:
    // The body length of the file last loaded or saved: a save makes room for about as much
    // at once.
    int bodyHint = 0;
    FileState LoadFrom(DataLoader& loader);
    // Makes `records` entries into the slots after the last, part k (of `perPart` records,
    // the last one fewer) read from starts[k] of the loader's body; false when an entry could
    // not be made (the entries before it are kept, as a load record by record keeps them).
    bool LoadInParts(const DataLoader& loader, const std::vector<int>& starts, int perPart,
                     int records);
};

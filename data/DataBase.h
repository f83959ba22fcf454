#pragma once

#include "core/KLString.h"
#include "core/Types.h"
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
    void LoadFromFile(const char* path, unsigned magic);
    bool SaveToFile(const char* path, unsigned magic, unsigned version);

    DatabaseEntry** entries;
    int capacity;
    int count;
    KLString title;
    DataBase* link;           // receives removed entries; null: they are destroyed
    DatabaseEntry* prototype; // makes the new entries; null: the store cannot create or load
};

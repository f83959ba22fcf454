#include "data/DataBase.h"

#include "data/DataLoader.h"
#include "data/DataSaver.h"

namespace {

constexpr int Growth = 1024;

} // namespace

DataBase::DataBase()
    : entries(new DatabaseEntry*[Growth]()), capacity(Growth), count(0), link(nullptr),
      prototype(nullptr) {}

DataBase::~DataBase() {
    for (int i = 0; i < count; ++i)
        delete entries[i];
    delete[] entries;
    delete prototype;
}

void DataBase::Realloc(int more) {
    if (more <= 0)
        return;
    DatabaseEntry** grown = new DatabaseEntry*[capacity + more]();
    for (int i = 0; i < count; ++i)
        grown[i] = entries[i];
    delete[] entries;
    entries = grown;
    capacity += more;
}

// A null entry is not stored: every slot in use holds an entry.
void DataBase::Add(DatabaseEntry* entry) {
    if (!entry)
        return;
    if (count == capacity)
        Realloc(Growth);
    entries[count++] = entry;
}

void DataBase::Remove(DatabaseEntry* entry) {
    const int index = GetIndex(entry);
    if (index < 0)
        return;
    if (link)
        link->Add(entry);
    else
        delete entry;
    --count;
    entries[index] = entries[count];
    entries[count] = nullptr;
}

int DataBase::GetIndex(DatabaseEntry* entry) {
    if (!entry)
        return -1;
    for (int i = 0; i < count; ++i)
        if (entries[i] == entry)
            return i;
    return -1;
}

DatabaseEntry* DataBase::CreateNewObject() {
    if (!prototype)
        return nullptr;
    DatabaseEntry* entry = prototype->CreateNewObject();
    Add(entry);
    return entry;
}

uint32 DataBase::GetAddMessage() {
    return prototype ? prototype->GetAddMessage() : 0;
}

// The count is not trusted: reading stops at the end of the body, and a record slot the file
// holds nothing for adds no entry.
void DataBase::LoadFromFile(const char* path, unsigned magic) {
    if (!prototype)
        return;
    DataLoader loader;
    if (!loader.Load(magic, path))
        return;
    const int n = int(loader.GetDword());
    for (int i = 0; i < n && loader.position < loader.length; ++i) {
        DatabaseEntry* entry = prototype->CreateNewObject();
        if (!entry)
            return;
        entry->LoadFromFile(loader);
        Add(entry);
    }
}

bool DataBase::SaveToFile(const char* path, unsigned magic, unsigned version) {
    DataSaver saver;
    saver.AddDword(unsigned(count));
    for (int i = 0; i < count; ++i)
        if (entries[i])
            entries[i]->SaveToFile(saver);
    return saver.SaveToFile(magic, version, path);
}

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

// A null entry is not stored: every slot in use holds an entry. A full array doubles (1024,
// 2048, 4096, ...), so filling a store of a million entries copies the array some ten times
// instead of a thousand; nothing in a file depends on the capacity.
void DataBase::Add(DatabaseEntry* entry) {
    if (!entry)
        return;
    if (count == capacity)
        Realloc(capacity < Growth ? Growth : capacity);
    entry->storeSlot = count;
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
    if (entries[index])
        entries[index]->storeSlot = index;
}

// An entry is in at most one slot, so the slot its hint names, when it holds the entry, is
// the one a walk from slot 0 would find: a removal or a look-up costs the same in a store of
// a million entries as in one of ten. Only an entry the store does not hold (or one put into
// a slot by hand) is looked for slot by slot.
int DataBase::GetIndex(DatabaseEntry* entry) {
    if (!entry)
        return -1;
    const int hint = entry->storeSlot;
    if (hint >= 0 && hint < count && entries[hint] == entry)
        return hint;
    for (int i = 0; i < count; ++i)
        if (entries[i] == entry) {
            entry->storeSlot = i;
            return i;
        }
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

FileState DataBase::LoadFromFile(const char* path, unsigned magic) {
    if (!prototype)
        return FileState::Missing;
    DataLoader loader;
    loader.Load(magic, path);
    return LoadFrom(loader);
}

FileState DataBase::LoadFromMemory(const void* bytes, std::size_t size, unsigned magic) {
    if (!prototype)
        return FileState::Missing;
    DataLoader loader;
    loader.LoadFromMemory(magic, bytes, size);
    return LoadFrom(loader);
}

// The count is not trusted: reading stops at the end of the body, and a record slot the file
// holds nothing for adds no entry. The file is whole when it holds exactly its count of
// records and nothing after them; otherwise the records read are kept all the same.
FileState DataBase::LoadFrom(DataLoader& loader) {
    if (loader.state != FileState::Loaded)
        return loader.state;
    const int n = int(loader.GetDword());
    // Room for the count at once, but never for more records than the body could hold (the
    // shortest record is its end marker).
    const int room = (loader.length - loader.position) / 4;
    if (n > 0 && count + (n < room ? n : room) > capacity)
        Realloc(count + (n < room ? n : room) - capacity);
    int read = 0;
    for (; read < n && loader.position < loader.length; ++read) {
        DatabaseEntry* entry = prototype->CreateNewObject();
        if (!entry)
            return FileState::Damaged;
        entry->LoadFromFile(loader);
        Add(entry);
    }
    const bool whole =
        !loader.pastEnd && loader.position == loader.length && read == (n > 0 ? n : 0);
    return whole ? FileState::Loaded : FileState::Damaged;
}

void DataBase::SaveTo(DataSaver& saver) {
    saver.AddDword(unsigned(count));
    for (int i = 0; i < count; ++i)
        if (entries[i])
            entries[i]->SaveToFile(saver);
}

bool DataBase::SaveToFile(const char* path, unsigned magic, unsigned version) {
    DataSaver saver;
    SaveTo(saver);
    return saver.SaveToFile(magic, version, path);
}

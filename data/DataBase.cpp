#include "data/DataBase.h"

#include "core/LoadArena.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

#include <climits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int Growth = 1024;

// More parts than this gain little: making entries is bound by the memory they take.
constexpr int MaxParts = 4;

} // namespace

// Measured on 15 busy cores: a store of 100,000 goods loads no faster in parts (the two
// large stores already load beside each other at start), one of 1,000,000 a third faster.
int DataBase::loadPartRecords = 131072;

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
    bodyHint = loader.length;
    const int n = int(loader.GetDword());
    // Room for the count at once, but never for more records than the body could hold (the
    // shortest record is its end marker).
    const int room = (loader.length - loader.position) / 4;
    const int most = n < room ? n : room; // records the body can hold
    if (most > 0 && count + most > capacity)
        Realloc(count + most - capacity);
    if (loadPartRecords > 0 && most > loadPartRecords) {
        // Where each part starts is found first, by walking every record with one scratch
        // entry while the loader passes over the texts (no heap block, no copy); a record
        // read from the same position reads the same bytes, whatever entry reads it.
        int parts = (most + loadPartRecords - 1) / loadPartRecords;
        if (parts > MaxParts)
            parts = MaxParts;
        const int perPart = (most + parts - 1) / parts;
        DatabaseEntry* scratch = prototype->CreateNewObject();
        if (!scratch)
            return FileState::Damaged;
        std::vector<int> starts;
        int read = 0;
        loader.skipTexts = true;
        for (; read < n && loader.position < loader.length; ++read) {
            if (read % perPart == 0)
                starts.push_back(loader.position);
            scratch->LoadFromFile(loader);
        }
        loader.skipTexts = false;
        delete scratch;
        const bool whole = !loader.pastEnd && loader.position == loader.length && read == n;
        if (!LoadInParts(loader, starts, perPart, read))
            return FileState::Damaged;
        return whole ? FileState::Loaded : FileState::Damaged;
    }
    const LoadArena arena;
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

// Each part's entries go straight into their own slots (there is room for all of them), so
// the parts share nothing but the bytes they read, which no one changes meanwhile.
bool DataBase::LoadInParts(const DataLoader& loader, const std::vector<int>& starts, int perPart,
                           int records) {
    if (count + records > capacity)
        Realloc(count + records - capacity);
    const int first = count;
    std::vector<int> made(starts.size(), 0);
    auto part = [&](size_t k) {
        const LoadArena arena;
        DataLoader reader;
        reader.ReadPartOf(loader, starts[k]);
        const int begin = int(k) * perPart;
        const int end = begin + perPart < records ? begin + perPart : records;
        for (int i = begin; i < end; ++i) {
            DatabaseEntry* entry = prototype->CreateNewObject();
            if (!entry)
                return;
            entry->LoadFromFile(reader);
            entry->storeSlot = first + i;
            entries[first + i] = entry;
            ++made[k];
        }
    };
    std::vector<std::thread> threads;
    for (size_t k = 1; k < starts.size(); ++k) {
        try {
            threads.emplace_back(part, k);
        } catch (const std::system_error&) {
            part(k); // no thread to be had: this part here, in turn
        }
    }
    part(0);
    for (std::thread& thread : threads)
        thread.join();
    // The entries up to the first that could not be made are kept, as one by one; those
    // after it go.
    int kept = 0;
    bool complete = true;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int begin = int(k) * perPart;
        const int end = begin + perPart < records ? begin + perPart : records;
        if (complete) {
            kept += made[k];
            complete = made[k] == end - begin;
        } else {
            for (int i = begin; i < begin + made[k]; ++i) {
                delete entries[first + i];
                entries[first + i] = nullptr;
            }
        }
    }
    count = first + kept;
    return complete;
}

void DataBase::SaveTo(DataSaver& saver) {
    // Room for a little more than last time in one step, instead of doubling up to it.
    const long long want = static_cast<long long>(bodyHint) + bodyHint / 8;
    if (bodyHint > 0 && want < static_cast<long long>(INT_MAX) - 4096 - saver.length)
        saver.CheckSize(int(want));
    const int start = saver.length;
    saver.AddDword(unsigned(count));
    for (int i = 0; i < count; ++i)
        if (entries[i])
            entries[i]->SaveToFile(saver);
    if (!saver.failed)
        bodyHint = saver.length - start;
}

bool DataBase::SaveToFile(const char* path, unsigned magic, unsigned version) {
    DataSaver saver;
    SaveTo(saver);
    return saver.SaveToFile(magic, version, path);
}

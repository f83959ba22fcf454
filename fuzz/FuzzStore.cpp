// A store file of any of the three kinds, chosen by its magic; what a store loaded it writes
// again, and those bytes load to the same entries. In memory, through the same code as files.
#include <string>

#include "FuzzFile.h"
#include "FuzzMagic.h"
#include "data/DataBase.h"
#include "data/DataIO.h"
#include "data/DataSaver.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"

namespace {

DatabaseEntry* Prototype(unsigned magic) {
    switch (magic) {
    case Tag("DB_K"):
        return new Osoba();
    case Tag("DB_P"):
        return new KodPocztowy();
    default:
        return new Towar();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned magic = InputMagic(data, size);
    DataBase store;
    store.prototype = Prototype(magic);
    const FileState state = store.LoadFromMemory(data, size, magic);
    FUZZ_CHECK(store.count >= 0 && store.count <= store.capacity);
    // Only a file of the store's kind gives entries.
    FUZZ_CHECK(store.count == 0 || state == FileState::Loaded || state == FileState::Damaged);
    for (int i = 0; i < store.count; ++i) {
        FUZZ_CHECK(store.entries[i] != nullptr);
        FUZZ_CHECK(store.GetIndex(store.entries[i]) == i);
        store.entries[i]->GetName();
        store.entries[i]->ContainsString(KLString("a"));
    }

    // One input in eight is also loaded in parts of a few records, side by side, and must
    // give the same.
    if (size % 8 == 0) {
        const int usual = DataBase::loadPartRecords;
        DataBase::loadPartRecords = 1 + int(size / 8 % 5);
        DataBase parts;
        parts.prototype = Prototype(magic);
        FUZZ_CHECK(parts.LoadFromMemory(data, size, magic) == state);
        DataBase::loadPartRecords = usual;
        FUZZ_CHECK(parts.count == store.count);
        for (int i = 0; i < store.count; ++i)
            FUZZ_CHECK(parts.entries[i]->GetName() == store.entries[i]->GetName());
    }

    DataSaver saver;
    store.SaveTo(saver);
    std::string again;
    FUZZ_CHECK(saver.SaveToMemory(magic, 1, again));
    DataBase back;
    back.prototype = Prototype(magic);
    FUZZ_CHECK(back.LoadFromMemory(again.data(), again.size(), magic) == FileState::Loaded);
    FUZZ_CHECK(back.count == store.count);
    for (int i = 0; i < store.count; ++i)
        FUZZ_CHECK(back.entries[i]->GetName() == store.entries[i]->GetName());
    return 0;
}

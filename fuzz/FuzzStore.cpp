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

// The whole store file the store writes.
std::string Saved(DataBase& store, unsigned magic) {
    DataSaver saver;
    store.SaveTo(saver);
    std::string file;
    FUZZ_CHECK(saver.SaveToMemory(magic, 1, file));
    return file;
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
    const KLString phrase("a");
    for (int i = 0; i < store.count; ++i) {
        FUZZ_CHECK(store.entries[i] != nullptr);
        FUZZ_CHECK(store.GetIndex(store.entries[i]) == i);
        store.entries[i]->GetName();
        store.entries[i]->ContainsString(phrase);
    }

    // The file the store writes, which every other load below must write too.
    const std::string again = Saved(store, magic);

    // One input in 256 (a thread costs more than a small load) is also loaded in parts of a
    // few records, side by side, and must give the same.
    if (OneIn(256, data, size)) {
        const int usual = DataBase::loadPartRecords;
        DataBase::loadPartRecords = 1 + int(InputHash(data, size) / 256 % 5);
        DataBase parts;
        parts.prototype = Prototype(magic);
        FUZZ_CHECK(parts.LoadFromMemory(data, size, magic) == state);
        DataBase::loadPartRecords = usual;
        FUZZ_CHECK(parts.count == store.count);
        FUZZ_CHECK(Saved(parts, magic) == again);
    }

    // Every item of every entry comes back: the entries loaded from what the store wrote
    // write the very same bytes again.
    DataBase back;
    back.prototype = Prototype(magic);
    FUZZ_CHECK(back.LoadFromMemory(again.data(), again.size(), magic) == FileState::Loaded);
    FUZZ_CHECK(back.count == store.count);
    FUZZ_CHECK(Saved(back, magic) == again);
    return 0;
}

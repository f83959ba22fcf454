// A store file of any of the three kinds, chosen by its magic; what a store loaded it writes
// again, and that file loads to the same entries.
#include "FuzzFile.h"
#include "FuzzMagic.h"
#include "data/DataBase.h"
#include "data/DataIO.h"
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
    const std::string path = WriteFuzzFile("input.dat", data, size);
    const unsigned magic = InputMagic(data, size);
    DataBase store;
    store.prototype = Prototype(magic);
    store.LoadFromFile(path.c_str(), magic);
    FUZZ_CHECK(store.count >= 0 && store.count <= store.capacity);
    for (int i = 0; i < store.count; ++i) {
        FUZZ_CHECK(store.entries[i] != nullptr);
        store.entries[i]->GetName();
        store.entries[i]->ContainsString(KLString("a"));
    }

    const std::string again = FuzzPath("again.dat");
    FUZZ_CHECK(store.SaveToFile(again.c_str(), magic, 1));
    DataBase back;
    back.prototype = Prototype(magic);
    back.LoadFromFile(again.c_str(), magic);
    FUZZ_CHECK(back.count == store.count);
    for (int i = 0; i < store.count; ++i)
        FUZZ_CHECK(back.entries[i]->GetName() == store.entries[i]->GetName());
    return 0;
}

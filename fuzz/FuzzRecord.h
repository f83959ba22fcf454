#pragma once

#include "FuzzFile.h"
#include "FuzzMagic.h"
#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

// Reads the body of the input as records of one kind, one after the other. Every record read
// is written again and read back, and must come back the same.
template <typename Record, typename Same>
int FuzzRecords(const std::uint8_t* data, std::size_t size, Same same) {
    const std::string path = WriteFuzzFile("input.dat", data, size);
    DataLoader loader;
    if (!loader.Load(InputMagic(data, size), path.c_str()))
        return 0;
    const std::string again = FuzzPath("again.dat");
    while (loader.position < loader.length) {
        const int before = loader.position;
        Record record;
        record.LoadFromFile(loader);
        FUZZ_CHECK(loader.position > before && loader.position <= loader.length);
        record.GetName();
        record.ContainsString(KLString("a"));

        DataSaver saver;
        record.SaveToFile(saver);
        FUZZ_CHECK(saver.SaveToFile(Tag("FUZZ"), 1, again.c_str()));
        DataLoader reread;
        FUZZ_CHECK(reread.Load(Tag("FUZZ"), again.c_str()));
        Record back;
        back.LoadFromFile(reread);
        FUZZ_CHECK(reread.position == reread.length && !reread.pastEnd);
        FUZZ_CHECK(same(record, back));
    }
    return 0;
}

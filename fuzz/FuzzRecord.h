#pragma once

#include <string>
#include <vector>

#include "FuzzFile.h"
#include "FuzzMagic.h"
#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

// Reads the body of the input as records of one kind, one after the other. The records read
// are written again back to back and read back, and each must come back the same and end
// where it ended when it was written. All of it in memory: the loader and the saver run the
// same checks and make the same bytes as on files.
template <typename Record, typename Same>
int FuzzRecords(const std::uint8_t* data, std::size_t size, Same same) {
    DataLoader loader;
    if (!loader.LoadFromMemory(InputMagic(data, size), data, size))
        return 0;
    // A record takes at least its end word: room for all at once, so no record is copied.
    std::vector<Record> records;
    records.reserve(size / 4 + 1);
    DataSaver saver;
    std::vector<int> ends;
    ends.reserve(size / 4 + 1);
    const KLString phrase("a");
    while (loader.position < loader.length) {
        const int before = loader.position;
        records.emplace_back();
        Record& record = records.back();
        record.LoadFromFile(loader);
        FUZZ_CHECK(loader.position > before && loader.position <= loader.length);
        record.GetName();
        record.ContainsString(phrase);
        record.SaveToFile(saver);
        ends.push_back(saver.length);
    }
    std::string again;
    FUZZ_CHECK(saver.SaveToMemory(Tag("FUZZ"), 1, again));
    DataLoader reread;
    FUZZ_CHECK(reread.LoadFromMemory(Tag("FUZZ"), again.data(), again.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record back;
        back.LoadFromFile(reread);
        FUZZ_CHECK(reread.position == ends[i] && !reread.pastEnd);
        FUZZ_CHECK(same(records[i], back));
    }
    FUZZ_CHECK(reread.position == reread.length);
    return 0;
}

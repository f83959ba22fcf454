#pragma once

#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "tests/support/TempDir.h"

// A tagged data file made from a saver's body and opened again by a loader, so a record can be
// written with SaveToFile and read back with LoadFromFile as a store or an invoice does.
class RecordFile {
public:
    bool Reopen() {
        const std::string path = dir.File("record.dat");
        return saver.SaveToFile(Tag("TEST"), 1, path.c_str()) &&
               loader.Load(Tag("TEST"), path.c_str());
    }

    TempDir dir;
    DataSaver saver;
    DataLoader loader;
};

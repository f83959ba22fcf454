#pragma once

#include <atomic>

#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "data/DatabaseEntry.h"
#include "tests/support/FileBytes.h"

// A test-only record kind shaped like the real ones: two tagged texts and an end marker.
// It counts the live entries so that the tests see which entries a store destroys.
class NotatkaEntry : public DatabaseEntry {
public:
    NotatkaEntry() { ++alive; }
    explicit NotatkaEntry(const char* text) : NotatkaEntry() { name = KLString(text); }
    ~NotatkaEntry() override { --alive; }

    void SaveToFile(DataSaver& saver) override {
        saver.AddString(Tag("nNaz"), name);
        saver.AddString(Tag("nOpi"), note);
        saver.AddDword(Tag("nEND"));
    }
    void LoadFromFile(DataLoader& loader) override {
        while (loader.position < loader.length) {
            const unsigned tag = loader.GetDword();
            if (tag == Tag("nNaz"))
                name = loader.GetString();
            else if (tag == Tag("nOpi"))
                note = loader.GetString();
            else
                break;
        }
    }
    KLString GetName() override { return name; }
    DatabaseEntry* CreateNewObject() override { return new NotatkaEntry; }
    bool ContainsString(const KLString& what) override { return name.ContainsString(what); }
    void MakeDefault() override { name = KLString("Nowa notatka"); }
    BWindow* GetEditWindow() override { return nullptr; }
    uint32 GetAddMessage() override { return 24; }

    KLString name;
    KLString note;

    // Entries are made on the threads of a load in parts too.
    static inline std::atomic<int> alive{0};
};

// The record as it stands in a file, written out by hand.
inline std::string NotatkaRecord(const std::string& name, const std::string& note) {
    return Item("nNaz", name) + Item("nOpi", note) + "nEND";
}

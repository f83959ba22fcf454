#include "core/KLConfig.h"

#include "data/DataLoader.h"
#include "data/DataSaver.h"

#include <iterator>

KLConfig::KLConfig()
    : fNum(1), dTow(1), dKon(1), dKod(1), uKod(1), kNum(1), kFmt("KOR/%05i/%04i") {}

bool KLConfig::LoadFromFile() {
    return LoadFromFile(FileName);
}

bool KLConfig::SaveToFile() {
    return SaveToFile(FileName);
}

bool KLConfig::LoadFromFile(const char* path) {
    return Read(path) == FileState::Loaded;
}

FileState KLConfig::Read(const char* path) {
    DataLoader loader;
    loader.Load(Magic, path);
    return ReadFrom(loader);
}

FileState KLConfig::ReadFromMemory(const void* bytes, std::size_t size) {
    DataLoader loader;
    loader.LoadFromMemory(Magic, bytes, size);
    return ReadFrom(loader);
}

// A file cut short inside an item is damaged: the load stops there and the member of that
// item keeps its value, so a lost word cannot zero the invoice number or a switch. A file of
// another version counts as damaged too: it is a configuration all the same, and rewriting it
// with the defaults would lose the seller's data and the invoice numbering. So does a next
// number outside the range, which the member does not take; the items after it are read.
FileState KLConfig::ReadFrom(DataLoader& loader) {
    if (loader.state != FileState::Loaded)
        return loader.state;
    if (loader.version != Version)
        return FileState::Damaged;

    KLString* const texts[] = {&sNaz, &sAdr, &sKdP, &sMia, &sNID, &sBnk, &sKnt, &fMie, &kFmt};
    constexpr unsigned textTags[] = {Tag("sNaz"), Tag("sAdr"), Tag("sKdP"),
                                     Tag("sMia"), Tag("sNID"), Tag("sBnk"),
                                     Tag("sKnt"), Tag("fMie"), Tag("kFmt")};
    int* const words[] = {&fNum, &dTow, &dKon, &dKod, &uKod, &kNum};
    constexpr unsigned wordTags[] = {Tag("fNum"), Tag("dTow"), Tag("dKon"),
                                     Tag("dKod"), Tag("uKod"), Tag("kNum")};

    bool outOfRange = false;
    while (loader.position < loader.length) {
        const unsigned tag = loader.GetDword();
        bool known = false;
        for (size_t i = 0; i < std::size(textTags) && !known; ++i) {
            if (tag == textTags[i]) {
                KLString text = loader.GetString();
                if (loader.pastEnd)
                    return FileState::Damaged;
                *texts[i] = text;
                known = true;
            }
        }
        for (size_t i = 0; i < std::size(wordTags) && !known; ++i) {
            if (tag == wordTags[i]) {
                const int value = int(loader.GetDword());
                if (loader.pastEnd)
                    return FileState::Damaged;
                known = true;
                if (words[i] == &fNum && !InRange(value)) {
                    outOfRange = true;
                    continue;
                }
                *words[i] = value;
            }
        }
        if (!known)
            return FileState::Damaged;
    }
    return outOfRange ? FileState::Damaged : FileState::Loaded;
}

bool KLConfig::SaveToFile(const char* path, int* error) {
    DataSaver saver;
    SaveTo(saver);
    return saver.SaveToFile(Magic, Version, path, error);
}

void KLConfig::SaveTo(DataSaver& saver) const {
    saver.AddDword(Tag("fNum"));
    saver.AddDword(unsigned(fNum));
    saver.AddString(Tag("sNaz"), sNaz);
    saver.AddString(Tag("sAdr"), sAdr);
    saver.AddString(Tag("sKdP"), sKdP);
    saver.AddString(Tag("sMia"), sMia);
    saver.AddString(Tag("sNID"), sNID);
    saver.AddString(Tag("sBnk"), sBnk);
    saver.AddString(Tag("sKnt"), sKnt);
    saver.AddString(Tag("fMie"), fMie);
    saver.AddDword(Tag("dTow"));
    saver.AddDword(unsigned(dTow));
    saver.AddDword(Tag("dKon"));
    saver.AddDword(unsigned(dKon));
    saver.AddDword(Tag("dKod"));
    saver.AddDword(unsigned(dKod));
    saver.AddDword(Tag("uKod"));
    saver.AddDword(unsigned(uKod));
    const KLConfig defaults;
    if (kNum != defaults.kNum) {
        saver.AddDword(Tag("kNum"));
        saver.AddDword(unsigned(kNum));
    }
    if (!(kFmt == defaults.kFmt))
        saver.AddString(Tag("kFmt"), kFmt);
}

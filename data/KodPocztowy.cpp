/*
 * Writes a postal code and its town as two tagged texts and reads them back by tag, so either may
 * come first or be absent.
 */
#include "data/KodPocztowy.h"

#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

void KodPocztowy::SaveToFile(DataSaver& saver) {
    saver.AddString(Tag("kKod"), code);
    saver.AddString(Tag("kMst"), town);
    saver.AddDword(Tag("kEnd"));
}

void KodPocztowy::LoadFromFile(DataLoader& loader) {
    while (loader.position < loader.length) {
        switch (loader.GetDword()) {
        case Tag("kKod"):
            loader.GetString(code);
            break;
        case Tag("kMst"):
            loader.GetString(town);
            break;
        default:
            // The unknown word, normally kEnd, is already consumed here, so the position stands
            // just after it, where the next record begins.
            return;
        }
    }
}

KLString KodPocztowy::GetName() {
    return code;
}

DatabaseEntry* KodPocztowy::CreateNewObject() {
    return new KodPocztowy();
}

bool KodPocztowy::ContainsString(const KLString&) {
    return false;
}

void KodPocztowy::MakeDefault() {}

BWindow* KodPocztowy::GetEditWindow() {
    return nullptr;
}

uint32 KodPocztowy::GetAddMessage() {
    return 0;
}

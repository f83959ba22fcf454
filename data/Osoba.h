#pragma once

#include "core/KLString.h"
#include "data/DatabaseEntry.h"

// A party to an invoice, seller or buyer: the entry of the contractor store. Its record:
// "oNaz", "oAdr", "oKod", "oMia", "oIDn", "oBnk", "oNrK", then "oEND".
class Osoba : public DatabaseEntry {
public:
    Osoba() = default;
    Osoba(const Osoba&) = default;
    Osoba& operator=(const Osoba&) = default;
    ~Osoba() override = default;

    void SaveToFile(DataSaver& saver) override;
    void LoadFromFile(DataLoader& loader) override;
    KLString GetName() override;
    DatabaseEntry* CreateNewObject() override;
    bool ContainsString(const KLString& what) override;
    void MakeDefault() override;
    BWindow* GetEditWindow() override;
    uint32 GetAddMessage() override;

    KLString name;
    KLString address;
    KLString postalCode;
    KLString town;
    KLString idNumber; // NIP or REGON
    KLString bank;
    KLString accountNumber;
};

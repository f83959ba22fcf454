#pragma once

#include "core/KLString.h"
#include "data/DatabaseEntry.h"

// A postal code with its town: the entry of the postal-code store, which the program fills
// and looks up by itself. Its record: "kKod", "kMst", then "kEnd".
class KodPocztowy : public DatabaseEntry {
public:
    KodPocztowy() = default;
    KodPocztowy(const KLString& kod, const KLString& miasto) : code(kod), town(miasto) {}
    ~KodPocztowy() override = default;

    void SaveToFile(DataSaver& saver) override;
    void LoadFromFile(DataLoader& loader) override;
    KLString GetName() override;
    DatabaseEntry* CreateNewObject() override;
    // Never found: the store is not browsed.
    bool ContainsString(const KLString& what) override;
    void MakeDefault() override;
    // Null: there is no dialog for postal codes.
    BWindow* GetEditWindow() override;
    // 0: a postal code cannot be sent to an invoice.
    uint32 GetAddMessage() override;

    KLString code; // as typed: "00-950" and "00950" are two codes
    KLString town;
};

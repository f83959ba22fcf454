#pragma once

#include "core/KLString.h"
#include "data/DatabaseEntry.h"
#include "invoice/Waluta.h"

// A good or a service as it is sold: the entry of the goods store and the goods part of every
// invoice line. Its record: "tNaz", "tCen" (price as "12,50"), "tJed", "tSVt", then "tEND".
class Towar : public DatabaseEntry {
public:
    Towar() = default;
    Towar(const Towar&) = default;
    Towar& operator=(const Towar&) = default;
    ~Towar() override = default;

    void SaveToFile(DataSaver& saver) override;
    void LoadFromFile(DataLoader& loader) override;
    KLString GetName() override;
    DatabaseEntry* CreateNewObject() override;
    bool ContainsString(const KLString& what) override;
    void MakeDefault() override;
    BWindow* GetEditWindow() override;
    uint32 GetAddMessage() override;

    KLString name;
    Waluta price;   // net price of one unit
    KLString unit;  // unit of measure, "szt.", "kg", ...
    Waluta vatRate; // worked out from vatRateText by the line's calculation; not stored
    KLString vatRateText;
};

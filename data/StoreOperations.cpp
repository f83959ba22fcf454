#include "data/StoreOperations.h"

#include "data/DataBase.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"

namespace {

// The first entry of the kind whose key is the given text; empty slots and entries of
// another kind are passed over.
template <typename Entry, typename Key>
Entry* Find(DataBase& store, const KLString& wanted, Key key) {
    for (int i = 0; i < store.count; ++i) {
        Entry* entry = dynamic_cast<Entry*>(store.entries[i]);
        if (entry && entry->*key == wanted)
            return entry;
    }
    return nullptr;
}

} // namespace

void DodajTowarDoBazy(DataBase& towary, const Towar& goods) {
    if (Find<Towar>(towary, goods.name, &Towar::name))
        return;
    // A plain Towar even when the goods are the goods part of a sale line.
    Towar* entry = new Towar();
    entry->name = goods.name;
    entry->price = goods.price;
    entry->unit = goods.unit;
    entry->vatRate = goods.vatRate;
    entry->vatRateText = goods.vatRateText;
    towary.Add(entry);
}

void DodajKontrahentaDoBazy(DataBase& kontrahenci, const Osoba& contractor) {
    if (Find<Osoba>(kontrahenci, contractor.name, &Osoba::name))
        return;
    kontrahenci.Add(new Osoba(contractor));
}

void DodajKod(DataBase& kody, const KLString& code, const KLString& town) {
    if (KodPocztowy* entry = Find<KodPocztowy>(kody, code, &KodPocztowy::code)) {
        entry->town = town;
        return;
    }
    kody.Add(new KodPocztowy(code, town));
}

bool ZnajdzKod(DataBase& kody, const KLString& code, KLString& town) {
    const KodPocztowy* entry = Find<KodPocztowy>(kody, code, &KodPocztowy::code);
    if (!entry)
        return false;
    town = entry->town;
    return true;
}

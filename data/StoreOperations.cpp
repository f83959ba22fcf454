#include "data/StoreOperations.h"

#include "data/DataBase.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"

#include <string_view>
#include <unordered_set>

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

// A plain Towar even when the goods are the goods part of a sale line.
Towar* CopyOfGoods(const Towar& goods) {
    Towar* entry = new Towar();
    entry->name = goods.name;
    entry->price = goods.price;
    entry->unit = goods.unit;
    entry->vatRate = goods.vatRate;
    entry->vatRateText = goods.vatRateText;
    return entry;
}

// A name that is empty or only blanks names nothing: an entry without one would be a blank
// line in the store browser that nothing can be found by.
bool HasName(const KLString& name) {
    for (int i = 0; i < name.length; ++i)
        if (name.data[i] != ' ' && name.data[i] != '\t')
            return true;
    return false;
}

std::string_view NameKey(const KLString& text) {
    return std::string_view(text.data, size_t(text.length));
}

} // namespace

void DodajTowarDoBazy(DataBase& towary, const Towar& goods) {
    if (!HasName(goods.name) || Find<Towar>(towary, goods.name, &Towar::name))
        return;
    towary.Add(CopyOfGoods(goods));
}

// The names are looked up in a set made from the store once; the set's keys are the names
// of the store's own entries, which nothing else changes while the caller holds the lock.
void DodajTowaryDoBazy(DataBase& towary, const std::vector<const Towar*>& goods) {
    std::unordered_set<std::string_view> names;
    names.reserve(size_t(towary.count) + goods.size());
    for (int i = 0; i < towary.count; ++i)
        if (const Towar* entry = dynamic_cast<const Towar*>(towary.entries[i]))
            names.insert(NameKey(entry->name));
    for (const Towar* one : goods) {
        if (!one || !HasName(one->name) || names.count(NameKey(one->name)) > 0)
            continue;
        Towar* entry = CopyOfGoods(*one);
        towary.Add(entry);
        names.insert(NameKey(entry->name));
    }
}

void DodajKontrahentaDoBazy(DataBase& kontrahenci, const Osoba& contractor) {
    if (!HasName(contractor.name) || Find<Osoba>(kontrahenci, contractor.name, &Osoba::name))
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

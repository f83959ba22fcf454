#pragma once

#include <vector>

#include "core/KLString.h"

class DataBase;
class Towar;
class Osoba;

// What saving an invoice and the contractor dialog teach the stores, and the postal-code
// lookup. Each walks a whole store: the caller holds the application-wide lock around it.

// Adds a copy of the goods unless the store has an entry of exactly that name already, or the
// goods have no name (empty or only blanks); an existing entry is never changed.
void DodajTowarDoBazy(DataBase& towary, const Towar& goods);
// The same for all the goods of an invoice, in their order (of two with one name the first
// is added), with one walk over the store instead of one walk per line: a 1000-line invoice
// into a store of 100,000 goods is a few milliseconds, not a second under the lock.
void DodajTowaryDoBazy(DataBase& towary, const std::vector<const Towar*>& goods);
// Adds a copy of the contractor unless the store has an entry of exactly that name already,
// or the contractor has no name (empty or only blanks).
void DodajKontrahentaDoBazy(DataBase& kontrahenci, const Osoba& contractor);
// The code gets this town: the entry of the code is updated (the latest town wins), or a new
// one is added. Codes are compared as typed.
void DodajKod(DataBase& kody, const KLString& code, const KLString& town);
// The town of the code; false, and the town untouched, when the code is not in the store.
bool ZnajdzKod(DataBase& kody, const KLString& code, KLString& town);

/*
 * Checks the functions that add goods, contractors and postal codes to a DataBase, by calling them
 * on stores in memory and then reading count and entries directly. Goods and contractors are added
 * only under a new name, while a repeated postal code replaces the town already kept. The batch
 * function for goods has no expected values of its own: it is compared with adding the same goods
 * singly to an equal store. The file test saves three stores, then loads them into new ones whose
 * prototype is set before loading.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataBase.h"
#include "data/DataIO.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/StoreOperations.h"
#include "data/Towar.h"
#include "invoice/Sprzedaz.h"
#include "tests/support/TempDir.h"

namespace {

// Yields null when the entry is of another kind. The index must be below count, since nothing here
// checks it; callers that dereference the result at once assert count first.
Towar* At(DataBase& store, int i) {
    return dynamic_cast<Towar*>(store.entries[i]);
}

TEST(DodajTowarDoBazy, AddsACopyOnlyForANewName) {
    DataBase store;
    Sprzedaz line; // the goods part of an invoice line is what gets added
    line.name = KLString("Papier");
    line.price = Waluta(KLString("12,50"));
    line.unit = KLString("ryza");
    line.vatRateText = KLString("22");
    line.vatRate = Waluta(22);
    line.quantity = Waluta(3);
    DodajTowarDoBazy(store, line);
    // An assertion that stops the test, because the next step reads entry 0.
    ASSERT_EQ(store.count, 1);
    Towar* added = At(store, 0);
    ASSERT_NE(added, nullptr);
    // The line handed in was a Sprzedaz, so a failing cast to that class shows that the store
    // holds a plain Towar built from the goods part.
    EXPECT_EQ(dynamic_cast<Sprzedaz*>(store.entries[0]), nullptr);
    EXPECT_STREQ(added->name.data, "Papier");
    EXPECT_STREQ(added->price.ToString(false).data, "12,50");
    EXPECT_STREQ(added->unit.data, "ryza");
    EXPECT_STREQ(added->vatRateText.data, "22");
    // Waluta counts in hundredths, so a rate of 22 reads as 2200.
    EXPECT_EQ(added->vatRate.Hundredths(), 2200);

    // The same name with other values changes nothing; names are compared exactly.
    line.price = Waluta(KLString("99"));
    line.vatRateText = KLString("7");
    DodajTowarDoBazy(store, line);
    ASSERT_EQ(store.count, 1);
    EXPECT_STREQ(At(store, 0)->price.ToString(false).data, "12,50");
    EXPECT_STREQ(At(store, 0)->vatRateText.data, "22");

    // A different case and a trailing blank each make a new name, so these two calls take the
    // count from 1 to 3.
    line.name = KLString("papier");
    DodajTowarDoBazy(store, line);
    line.name = KLString("Papier ");
    DodajTowarDoBazy(store, line);
    EXPECT_EQ(store.count, 3);
}

// The goods of one invoice handed over at once give the store exactly what handing them one
// by one gives: same entries, same order, same values, the first of two equal names winning,
// entries of other kinds and sale lines in the store counted by their names, nothing in the
// store changed.
TEST(DodajTowaryDoBazy, GivesWhatOneByOneGives) {
    struct Case {
        const char* what;
        std::vector<std::string> inStore; // "*" in front: a sale line; "!" in front: a contractor
        std::vector<std::string> invoice; // name=price
    };
    // The table holds inputs only; the one-by-one store supplies the expected result. In the first
    // case "Papier=12,50", "Toner=199" and "papier=2" are added, and "Papier=1" is passed over
    // because an equal name came earlier in the same invoice.
    const Case cases[] = {
        {"empty store", {}, {"Papier=12,50", "Toner=199", "Papier=1", "papier=2"}},
        {"names already there", {"Papier", "Toner"}, {"Toner=5", "Zszywacz=25", "Papier=1"}},
        {"a sale line in the store counts", {"*Papier"}, {"Papier=3", "Papier =4"}},
        {"another kind does not count", {"!Papier"}, {"Papier=3"}},
        {"empty names", {""}, {"=1", "=2", "x=3"}},
        {"Polish letters compared as bytes", {"Żółw"}, {"ŻÓŁW=1", "Żółw=2", "Zolw=3"}},
        {"no goods", {"Papier"}, {}},
    };
    // Goes through store.Add rather than the functions under test, so that a store can start with
    // sale lines, contractors or an empty name. The mark in front is cut off with c_str() + 1, and
    // the check for an empty name comes before name[0] is looked at.
    auto fill = [](DataBase& store, const Case& c) {
        for (const std::string& name : c.inStore) {
            if (!name.empty() && name[0] == '!') {
                Osoba* other = new Osoba();
                other->name = KLString(name.c_str() + 1);
                store.Add(other);
            } else if (!name.empty() && name[0] == '*') {
                Sprzedaz* line = new Sprzedaz();
                line->name = KLString(name.c_str() + 1);
                store.Add(line);
            } else {
                Towar* goods = new Towar();
                goods->name = KLString(name.c_str());
                store.Add(goods);
            }
        }
    };
    // Turns a store into comparable text, one row per entry in order, such as
    // "Papier=12,50/szt./22". Entries of another kind still get a row, so a shifted position shows
    // up. A sale line passes the cast to Towar and looks like plain goods here, which is why the
    // kind of the added entries is checked separately below.
    auto dump = [](DataBase& store) {
        std::vector<std::string> rows;
        for (int i = 0; i < store.count; ++i) {
            Towar* goods = dynamic_cast<Towar*>(store.entries[i]);
            rows.push_back(goods ? std::string(goods->name.data) + "=" +
                                       goods->price.ToString(false).data + "/" + goods->unit.data +
                                       "/" + goods->vatRateText.data
                                 : std::string("(other)"));
        }
        return rows;
    };
    for (const Case& c : cases) {
        // Owns the sale lines, while goods only points at them. Each line is its own heap object,
        // so the pointers stay valid when this vector grows; it must outlive both ways of adding.
        std::vector<std::unique_ptr<Sprzedaz>> lines;
        std::vector<const Towar*> goods;
        for (const std::string& item : c.invoice) {
            // Splits at the first '=': "Papier =4" gives the name "Papier " with its blank and the
            // price 4, and "=1" gives an empty name. Without a '=' the whole text would serve as
            // both name and price.
            const size_t eq = item.find('=');
            lines.push_back(std::make_unique<Sprzedaz>());
            lines.back()->name = KLString(item.substr(0, eq).c_str());
            lines.back()->price = Waluta(KLString(item.substr(eq + 1).c_str()));
            lines.back()->unit = KLString("szt.");
            lines.back()->vatRateText = KLString("22");
            goods.push_back(lines.back().get());
        }
        DataBase oneByOne;
        fill(oneByOne, c);
        for (const Towar* one : goods)
            DodajTowarDoBazy(oneByOne, *one);
        // A second store filled the same way, so both ways of adding start from equal contents.
        DataBase atOnce;
        fill(atOnce, c);
        DodajTowaryDoBazy(atOnce, goods);
        EXPECT_EQ(dump(atOnce), dump(oneByOne)) << c.what;
        // Starts behind the entries that fill put in, since those marked "*" are sale lines on
        // purpose.
        for (int i = int(c.inStore.size()); i < atOnce.count; ++i)
            EXPECT_EQ(dynamic_cast<Sprzedaz*>(atOnce.entries[i]), nullptr)
                << c.what << ": a plain Towar is added, not the sale line";
    }
}

TEST(DodajKontrahentaDoBazy, AddsACopyOnlyForANewName) {
    DataBase store;
    Osoba buyer;
    buyer.name = KLString("Firma");
    buyer.address = KLString("ul. Krótka 1");
    buyer.accountNumber = KLString("123");
    DodajKontrahentaDoBazy(store, buyer);
    ASSERT_EQ(store.count, 1);
    Osoba* stored = dynamic_cast<Osoba*>(store.entries[0]);
    ASSERT_NE(stored, nullptr);
    // A different address shows that the store keeps its own copy and not the caller's object.
    EXPECT_NE(stored, &buyer);
    EXPECT_STREQ(stored->accountNumber.data, "123");

    // The stored address must survive both the change to the caller's object and the second call
    // under a known name.
    buyer.address = KLString("ul. Długa 2");
    DodajKontrahentaDoBazy(store, buyer);
    EXPECT_EQ(store.count, 1);
    EXPECT_STREQ(stored->address.data, "ul. Krótka 1");

    // Case counts for contractors too, so this becomes a second entry.
    buyer.name = KLString("FIRMA");
    DodajKontrahentaDoBazy(store, buyer);
    EXPECT_EQ(store.count, 2);
}

TEST(KodyPocztowe, TheLatestTownWins) {
    DataBase store;
    // The text set beforehand shows that a failed lookup leaves the output argument alone.
    KLString town("unchanged");
    EXPECT_FALSE(ZnajdzKod(store, KLString("00-950"), town));
    EXPECT_STREQ(town.data, "unchanged");

    DodajKod(store, KLString("00-950"), KLString("Warszawa"));
    DodajKod(store, KLString("30-001"), KLString("Kraków"));
    DodajKod(store, KLString("00-950"), KLString("Warszawa-Śródmieście"));
    // Three calls but two distinct codes: the third call changes the town of the first entry and
    // adds none.
    EXPECT_EQ(store.count, 2);
    ASSERT_TRUE(ZnajdzKod(store, KLString("00-950"), town));
    EXPECT_STREQ(town.data, "Warszawa-Śródmieście");

    // Codes are compared as typed.
    for (const char* other : {"00950", "00-950 ", " 00-950", ""}) {
        KLString t("unchanged");
        EXPECT_FALSE(ZnajdzKod(store, KLString(other), t)) << '"' << other << '"';
        EXPECT_STREQ(t.data, "unchanged");
    }

    // An empty code is a code like any other.
    DodajKod(store, KLString(""), KLString(""));
    // Finds the entry with the empty code and replaces its empty town, so the two calls together
    // raise the count only from 2 to 3.
    DodajKod(store, KLString(""), KLString("Nikąd"));
    EXPECT_EQ(store.count, 3);
    ASSERT_TRUE(ZnajdzKod(store, KLString(""), town));
    EXPECT_STREQ(town.data, "Nikąd");
}

// Entries of another kind in a store are passed over, never taken for the wanted kind.
TEST(KodyPocztowe, OtherKindsAreNotTakenForCodes) {
    DataBase store;
    // The contractor's name equals the code looked up, so only the kind of the entry can keep it
    // from matching.
    Osoba* contractor = new Osoba();
    contractor->name = KLString("00-950");
    store.Add(contractor);
    KLString town;
    EXPECT_FALSE(ZnajdzKod(store, KLString("00-950"), town));
    DodajKod(store, KLString("00-950"), KLString("Warszawa"));
    // The code gets an entry of its own beside the contractor.
    EXPECT_EQ(store.count, 2);
    EXPECT_STREQ(contractor->name.data, "00-950");
}

// The three stores save their records and load them back, in order.
TEST(StoreFiles, RecordsSurviveSaveAndLoad) {
    // Declared outside the inner block so that the files are still there when the stores that
    // wrote them are gone.
    TempDir dir;
    {
        DataBase goods;
        goods.prototype = new Towar();
        for (int i = 0; i < 3; ++i) {
            Towar t;
            t.name = KLString(("Towar " + std::to_string(i)).c_str());
            // std::to_string gives six decimals with a point in the C locale, such as "3.000000"
            // for i = 2, which is read back below as "3,00".
            t.price = Waluta(KLString(std::to_string(i * 1.5).c_str()));
            t.vatRateText = KLString("7");
            DodajTowarDoBazy(goods, t);
        }
        ASSERT_TRUE(goods.SaveToFile(dir.File("towary.dat").c_str(), Tag("DB_T"), 1));

        DataBase codes;
        codes.prototype = new KodPocztowy();
        DodajKod(codes, KLString("00-950"), KLString("Warszawa"));
        DodajKod(codes, KLString("30-001"), KLString("Kraków"));
        ASSERT_TRUE(codes.SaveToFile(dir.File("kody.dat").c_str(), Tag("DB_P"), 1));

        DataBase people;
        people.prototype = new Osoba();
        Osoba o;
        o.name = KLString("Kowalski");
        o.bank = KLString("PKO");
        DodajKontrahentaDoBazy(people, o);
        ASSERT_TRUE(people.SaveToFile(dir.File("kontrahenci.dat").c_str(), Tag("DB_K"), 1));
    }
    DataBase goods;
    goods.prototype = new Towar();
    // The same tag as at saving. A failed load would show in the count asserted next, before any
    // entry is read.
    goods.LoadFromFile(dir.File("towary.dat").c_str(), Tag("DB_T"));
    ASSERT_EQ(goods.count, 3);
    EXPECT_STREQ(At(goods, 2)->name.data, "Towar 2");
    EXPECT_STREQ(At(goods, 2)->price.ToString(false).data, "3,00");
    EXPECT_STREQ(At(goods, 1)->vatRateText.data, "7");

    DataBase codes;
    codes.prototype = new KodPocztowy();
    codes.LoadFromFile(dir.File("kody.dat").c_str(), Tag("DB_P"));
    KLString town;
    ASSERT_TRUE(ZnajdzKod(codes, KLString("30-001"), town));
    EXPECT_STREQ(town.data, "Kraków");
    EXPECT_EQ(codes.count, 2);

    DataBase people;
    people.prototype = new Osoba();
    people.LoadFromFile(dir.File("kontrahenci.dat").c_str(), Tag("DB_K"));
    ASSERT_EQ(people.count, 1);
    // The cast is dereferenced unchecked and relies on the single entry being an Osoba, as the
    // prototype set above.
    EXPECT_STREQ(dynamic_cast<Osoba*>(people.entries[0])->bank.data, "PKO");
}

// Saving an invoice with a blank buyer or a blank line must not leave nameless entries in
// the stores: blanks alone are no name either.
TEST(StoreOperations, AnEntryWithoutANameIsNeverAdded) {
    for (const char* blank : {"", " ", "\t ", "  \t"}) {
        SCOPED_TRACE(std::string("name '") + blank + "'");
        DataBase goods, contractors;
        Towar nameless;
        nameless.name = KLString(blank);
        nameless.price = Waluta(KLString("5,00"));
        DodajTowarDoBazy(goods, nameless);
        Towar named;
        named.name = KLString("Papier");
        // Nameless goods stand on both sides of the named one, so skipping the first must not end
        // the batch. The single call before it added nothing either, which leaves a count of 1.
        DodajTowaryDoBazy(goods, {&nameless, &named, &nameless});
        ASSERT_EQ(goods.count, 1);
        EXPECT_STREQ(At(goods, 0)->name.data, "Papier");

        Osoba buyer;
        buyer.name = KLString(blank);
        buyer.address = KLString("ul. Krótka 1");
        DodajKontrahentaDoBazy(contractors, buyer);
        EXPECT_EQ(contractors.count, 0);
    }
    // A name with blanks around it is a name.
    DataBase goods;
    Towar padded;
    // The blanks matter only when there is nothing else in the name.
    padded.name = KLString(" x ");
    DodajTowarDoBazy(goods, padded);
    EXPECT_EQ(goods.count, 1);
}

} // namespace

#include <string>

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
    ASSERT_EQ(store.count, 1);
    Towar* added = At(store, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dynamic_cast<Sprzedaz*>(store.entries[0]), nullptr);
    EXPECT_STREQ(added->name.data, "Papier");
    EXPECT_STREQ(added->price.ToString(false).data, "12,50");
    EXPECT_STREQ(added->unit.data, "ryza");
    EXPECT_STREQ(added->vatRateText.data, "22");
    EXPECT_EQ(added->vatRate.value, 22.0);

    // The same name with other values changes nothing; names are compared exactly.
    line.price = Waluta(KLString("99"));
    line.vatRateText = KLString("7");
    DodajTowarDoBazy(store, line);
    ASSERT_EQ(store.count, 1);
    EXPECT_STREQ(At(store, 0)->price.ToString(false).data, "12,50");
    EXPECT_STREQ(At(store, 0)->vatRateText.data, "22");

    line.name = KLString("papier");
    DodajTowarDoBazy(store, line);
    line.name = KLString("Papier ");
    DodajTowarDoBazy(store, line);
    EXPECT_EQ(store.count, 3);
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
    EXPECT_NE(stored, &buyer);
    EXPECT_STREQ(stored->accountNumber.data, "123");

    buyer.address = KLString("ul. Długa 2");
    DodajKontrahentaDoBazy(store, buyer);
    EXPECT_EQ(store.count, 1);
    EXPECT_STREQ(stored->address.data, "ul. Krótka 1");

    buyer.name = KLString("FIRMA");
    DodajKontrahentaDoBazy(store, buyer);
    EXPECT_EQ(store.count, 2);
}

TEST(KodyPocztowe, TheLatestTownWins) {
    DataBase store;
    KLString town("unchanged");
    EXPECT_FALSE(ZnajdzKod(store, KLString("00-950"), town));
    EXPECT_STREQ(town.data, "unchanged");

    DodajKod(store, KLString("00-950"), KLString("Warszawa"));
    DodajKod(store, KLString("30-001"), KLString("Kraków"));
    DodajKod(store, KLString("00-950"), KLString("Warszawa-Śródmieście"));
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
    DodajKod(store, KLString(""), KLString("Nikąd"));
    EXPECT_EQ(store.count, 3);
    ASSERT_TRUE(ZnajdzKod(store, KLString(""), town));
    EXPECT_STREQ(town.data, "Nikąd");
}

// Entries of another kind in a store are passed over, never taken for the wanted kind.
TEST(KodyPocztowe, OtherKindsAreNotTakenForCodes) {
    DataBase store;
    Osoba* contractor = new Osoba();
    contractor->name = KLString("00-950");
    store.Add(contractor);
    KLString town;
    EXPECT_FALSE(ZnajdzKod(store, KLString("00-950"), town));
    DodajKod(store, KLString("00-950"), KLString("Warszawa"));
    EXPECT_EQ(store.count, 2);
    EXPECT_STREQ(contractor->name.data, "00-950");
}

// The three stores save their records and load them back, in order.
TEST(StoreFiles, RecordsSurviveSaveAndLoad) {
    TempDir dir;
    {
        DataBase goods;
        goods.prototype = new Towar();
        for (int i = 0; i < 3; ++i) {
            Towar t;
            t.name = KLString(("Towar " + std::to_string(i)).c_str());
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
    EXPECT_STREQ(dynamic_cast<Osoba*>(people.entries[0])->bank.data, "PKO");
}

} // namespace

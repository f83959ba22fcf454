/*
 * Tests the Osoba and KodPocztowy records: their exact bytes, their reading back, and what they
 * answer through the entry interface they share. Round trips write records to the saver of a
 * RecordFile, call Reopen, then read them from its loader; the byte checks look straight into the
 * saver's buffer. Consecutive loads share one loader position, so each record has to stop exactly
 * at its own end word for the next to be read properly.
 */
#include <string>

#include <gtest/gtest.h>

#include "RecordFile.h"
#include "core/CommandCodes.h"
#include "data/EditWindowFactory.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"

namespace {

// Pointers to members let the tests loop over the texts; a field left out here would drop out of
// the round trip and search checks.
KLString Osoba::*const Fields[] = {&Osoba::name,         &Osoba::address,  &Osoba::postalCode,
                                   &Osoba::town,         &Osoba::idNumber, &Osoba::bank,
                                   &Osoba::accountNumber};

// Every field is non-empty, so a load that clears or skips one shows up.
Osoba Full() {
    Osoba o;
    o.name = KLString("Firma Kowalski");
    o.address = KLString("ul. Długa 5");
    o.postalCode = KLString("30-001");
    o.town = KLString("Kraków");
    o.idNumber = KLString("677-00-00-000");
    o.bank = KLString("PKO BP");
    o.accountNumber = KLString("12 3456");
    return o;
}

TEST(Osoba, RecordBytesHoldAllSevenItems) {
    RecordFile file;
    Osoba o;
    o.name = KLString("Ab");
    o.SaveToFile(file.saver);
    // The explicit length 10 (4 tag, 4 length word, 2 text) keeps the zero bytes, at which a plain
    // C string would end.
    std::string expected = std::string("oNaz\0\0\0\2"
                                       "Ab",
                                       10);
    // Empty texts are still written, as a tag and a zero length: 10 + 6 * 8 + 4 = 62 bytes in the
    // whole record.
    for (const char* tag : {"oAdr", "oKod", "oMia", "oIDn", "oBnk", "oNrK"})
        expected += std::string(tag) + std::string(4, '\0');
    expected += "oEND";
    // Stops the test on a length mismatch, before expected.size() bytes are read from the buffer.
    ASSERT_EQ(file.saver.length, int(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.saver.buffer), expected.size()), expected);
}

TEST(Osoba, RoundTrip) {
    RecordFile file;
    Osoba o = Full();
    o.SaveToFile(file.saver);
    // An empty record follows directly, so reading too far in the first would spoil the second.
    Osoba().SaveToFile(file.saver);
    ASSERT_TRUE(file.Reopen());
    Osoba back;
    back.LoadFromFile(file.loader);
    const Osoba copy(o);
    for (auto field : Fields) {
        EXPECT_STREQ((back.*field).data, (o.*field).data);
        EXPECT_STREQ((copy.*field).data, (o.*field).data);
    }
    // Starts filled, to prove that a stored empty text overwrites the old value.
    Osoba empty = Full();
    empty.LoadFromFile(file.loader);
    for (auto field : Fields)
        EXPECT_EQ((empty.*field).length, 0);
    EXPECT_EQ(file.loader.position, file.loader.length);
}

TEST(Osoba, MissingItemsStayAsTheyWere) {
    RecordFile file;
    // Town comes before name here: items are recognised by tag, not by place.
    file.saver.AddString(Tag("oMia"), KLString("Gdańsk"));
    file.saver.AddString(Tag("oNaz"), KLString("Nowa"));
    file.saver.AddDword(Tag("oEND"));
    ASSERT_TRUE(file.Reopen());
    Osoba o = Full();
    o.LoadFromFile(file.loader);
    EXPECT_STREQ(o.name.data, "Nowa");
    EXPECT_STREQ(o.town.data, "Gdańsk");
    EXPECT_STREQ(o.bank.data, "PKO BP");
    EXPECT_STREQ(o.accountNumber.data, "12 3456");
}

TEST(Osoba, GetNameAndDefault) {
    EXPECT_EQ(std::string(Full().GetName().data),
              "Firma Kowalski" + std::string(10, ' ') + "(Kraków, ul. Długa 5)");
    Osoba fresh;
    fresh.MakeDefault();
    EXPECT_EQ(std::string(fresh.GetName().data), "Nowy kontrahent" + std::string(10, ' ') + "(, )");
    Osoba kept = Full();
    kept.MakeDefault();
    EXPECT_STREQ(kept.name.data, "Nowy kontrahent");
    EXPECT_STREQ(kept.town.data, "Kraków");
}

// Every one of the seven texts is searched.
TEST(Osoba, ContainsStringSearchesEveryField) {
    // One field is set at a time, so a match can come from no other; the lower-case query also
    // shows that case is ignored.
    for (auto field : Fields) {
        Osoba o;
        o.*field = KLString("Szukany Tekst");
        EXPECT_TRUE(o.ContainsString(KLString("szukany"))) << (field == &Osoba::name);
        EXPECT_FALSE(o.ContainsString(KLString("inny")));
    }
}

TEST(Osoba, EntryInterface) {
    Osoba o = Full();
    DatabaseEntry* made = o.CreateNewObject();
    Osoba* fresh = dynamic_cast<Osoba*>(made);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name.length, 0);
    // CreateNewObject hands ownership to the caller.
    delete made;
    EXPECT_EQ(o.GetAddMessage(), MSG_SET_BUYER);
    EXPECT_EQ(o.GetAddMessage(), 25u);

    SetOsobaEditWindowMaker(nullptr);
    EXPECT_EQ(o.GetEditWindow(), nullptr);
    // Static, so the lambda can use them without a capture. The int's address merely serves as a
    // distinct window pointer and is never dereferenced.
    static Osoba* asked = nullptr;
    static int window = 0;
    SetOsobaEditWindowMaker([](Osoba* osoba) {
        asked = osoba;
        return reinterpret_cast<BWindow*>(&window);
    });
    EXPECT_EQ(o.GetEditWindow(), reinterpret_cast<BWindow*>(&window));
    EXPECT_EQ(asked, &o);
    // The maker outlives the test, so it is cleared again.
    SetOsobaEditWindowMaker(nullptr);
}

TEST(KodPocztowy, RecordAndRoundTrip) {
    RecordFile file;
    KodPocztowy k(KLString("00-950"), KLString("Warszawa"));
    k.SaveToFile(file.saver);
    // The literal is split after \6 because an octal escape would otherwise take in the zeros of
    // "00-950".
    const std::string expected = std::string("kKod\0\0\0\6"
                                             "00-950",
                                             14) +
                                 std::string("kMst\0\0\0\x08Warszawa", 16) + "kEnd";
    ASSERT_EQ(file.saver.length, int(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.saver.buffer), expected.size()), expected);
    // Only the code's own end word ends it: "kEND" of another spelling is unknown too.
    file.saver.AddString(Tag("kMst"), KLString("Łódź"));
    file.saver.AddDword(Tag("kEND"));
    ASSERT_TRUE(file.Reopen());

    KodPocztowy back;
    back.LoadFromFile(file.loader);
    EXPECT_STREQ(back.code.data, "00-950");
    EXPECT_STREQ(back.town.data, "Warszawa");
    // Continues right after "kEnd", where the first load stopped.
    back.LoadFromFile(file.loader);
    EXPECT_STREQ(back.town.data, "Łódź");
    EXPECT_EQ(file.loader.position, file.loader.length);
}

TEST(KodPocztowy, EntryInterface) {
    KodPocztowy k(KLString("00-950"), KLString("Warszawa"));
    EXPECT_STREQ(k.GetName().data, "00-950");
    EXPECT_FALSE(k.ContainsString(KLString("")));
    // Even the entry's own code is not found by a search.
    EXPECT_FALSE(k.ContainsString(KLString("00-950")));
    k.MakeDefault();
    EXPECT_STREQ(k.code.data, "00-950");
    EXPECT_EQ(k.GetEditWindow(), nullptr);
    EXPECT_EQ(k.GetAddMessage(), 0u);
    DatabaseEntry* made = k.CreateNewObject();
    KodPocztowy* fresh = dynamic_cast<KodPocztowy*>(made);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->code.length, 0);
    EXPECT_EQ(fresh->town.length, 0);
    delete made;
}

} // namespace

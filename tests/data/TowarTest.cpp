/*
 * Checks how a Towar is written as a tagged record and read back, and also its display text,
 * defaults, text search, copies and edit window. The record tests share one order: fill the saver
 * of a RecordFile, call Reopen to write the file and open it, and only then read from the loader.
 * Comparing raw bytes fixes the layout, while the reading tests cover item order, missing items
 * and a body that ends early.
 */
#include <string>

#include <gtest/gtest.h>

#include "RecordFile.h"
#include "core/CommandCodes.h"
#include "data/EditWindowFactory.h"
#include "data/Towar.h"

namespace {

// Sets the rate as text only; vatRate stays as the constructor left it.
Towar Goods(const char* name, const char* price, const char* unit, const char* rate) {
    Towar t;
    t.name = KLString(name);
    t.price = Waluta(KLString(price));
    t.unit = KLString(unit);
    t.vatRateText = KLString(rate);
    return t;
}

// The gap in GetName is 30 blanks whatever the length of the name, not padding up to a column:
// names of 9 and 10 characters both get it.
const std::string Blanks30(30, ' ');

TEST(Towar, RecordBytes) {
    RecordFile file;
    Towar t = Goods("Papier", "12,5", "szt.", "22");
    t.SaveToFile(file.saver);
    // The sizes are given because the zero bytes would otherwise end the text: 14 is a 4-byte tag,
    // a 4-byte length and 6 letters. Literals are split after \x05 and \2 so that the digits
    // following are not taken into the escape. The price goes out as "12,50" although "12,5" was
    // given.
    const std::string expected = std::string("tNaz\0\0\0\6Papier", 14) +
                                 std::string("tCen\0\0\0\x05"
                                             "12,50",
                                             13) +
                                 std::string("tJed\0\0\0\4szt.", 12) +
                                 std::string("tSVt\0\0\0\2"
                                             "22",
                                             10) +
                                 "tEND";
    // Must hold before the next check, which reads that many bytes from the buffer.
    ASSERT_EQ(file.saver.length, int(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.saver.buffer), expected.size()), expected);
}

TEST(Towar, RoundTripLeavesTheRateNumberAlone) {
    RecordFile file;
    Towar t = Goods("Żółta farba", "-1234,56", "", "zw");
    // Set to a value other than zero so that the 0 read back below shows the number is not part of
    // the record.
    t.vatRate = Waluta(7);
    t.SaveToFile(file.saver);
    Goods("", "0", "", "").SaveToFile(file.saver); // all empty
    // A marker straight after the second record, to tell where reading stopped.
    file.saver.AddDword(Tag("next"));
    ASSERT_TRUE(file.Reopen());

    Towar back;
    back.LoadFromFile(file.loader);
    EXPECT_STREQ(back.name.data, "Żółta farba");
    EXPECT_STREQ(back.price.ToString(false).data, "-1234,56");
    EXPECT_STREQ(back.unit.data, "");
    EXPECT_STREQ(back.vatRateText.data, "zw");
    EXPECT_EQ(back.vatRate.Hundredths(), 0);

    // Filled beforehand, so the empty values checked below must come from the record and not from
    // a fresh object.
    Towar second = Goods("x", "1", "kg", "7");
    second.LoadFromFile(file.loader);
    EXPECT_EQ(second.name.length, 0);
    EXPECT_EQ(second.price.Hundredths(), 0);
    EXPECT_EQ(second.unit.length, 0);
    // The end word was consumed: the next word is the one after the record.
    EXPECT_EQ(file.loader.GetDword(), Tag("next"));
}

// Items in any order; a missing item leaves the member as it was; an unknown word ends it.
TEST(Towar, ReadsItemsInAnyOrder) {
    RecordFile file;
    file.saver.AddString(Tag("tSVt"), KLString("7"));
    file.saver.AddString(Tag("tNaz"), KLString("Kreda"));
    file.saver.AddDword(Tag("tEND"));
    // Lies behind the end word, so the unit must stay "kg".
    file.saver.AddString(Tag("tJed"), KLString("not this record"));
    ASSERT_TRUE(file.Reopen());
    Towar t = Goods("old", "3", "kg", "22");
    t.LoadFromFile(file.loader);
    EXPECT_STREQ(t.name.data, "Kreda");
    EXPECT_STREQ(t.vatRateText.data, "7");
    EXPECT_STREQ(t.unit.data, "kg");
    EXPECT_STREQ(t.price.ToString(false).data, "3,00");
}

TEST(Towar, RecordCutShortEndsAtTheBody) {
    RecordFile file;
    file.saver.AddString(Tag("tNaz"), KLString("Kreda"));
    // Tag and length are written as separate words to build an item that promises 50 bytes and has
    // none.
    file.saver.AddDword(Tag("tCen"));
    file.saver.AddDword(50); // a text length with no text behind it
    ASSERT_TRUE(file.Reopen());
    Towar t;
    t.LoadFromFile(file.loader);
    EXPECT_STREQ(t.name.data, "Kreda");
    EXPECT_EQ(t.price.Hundredths(), 0);
    EXPECT_TRUE(file.loader.pastEnd);
    // Reading stops at the end of the body instead of moving on by the promised 50.
    EXPECT_EQ(file.loader.position, file.loader.length);
}

TEST(Towar, GetName) {
    EXPECT_EQ(std::string(Goods("Papier A4", "12,5", "szt.", "22").GetName().data),
              "Papier A4" + Blanks30 + "(cena netto: 12,50 zł, VAT: 22, j.m: szt.)");
    Towar fresh;
    fresh.MakeDefault();
    EXPECT_EQ(std::string(fresh.GetName().data),
              "Nowy towar" + Blanks30 + "(cena netto: 0,00 zł, VAT: 22, j.m: szt.)");
}

TEST(Towar, MakeDefaultKeepsThePrice) {
    Towar t = Goods("x", "9,99", "kg", "7");
    t.vatRate = Waluta(7);
    t.MakeDefault();
    EXPECT_STREQ(t.name.data, "Nowy towar");
    EXPECT_STREQ(t.unit.data, "szt.");
    EXPECT_STREQ(t.vatRateText.data, "22");
    EXPECT_STREQ(t.price.ToString(false).data, "9,99");
    // The rate number stays at 7, that is 700 hundredths, though the rate text becomes "22".
    EXPECT_EQ(t.vatRate.Hundredths(), 700);
}

TEST(Towar, ContainsStringSearchesTextsNotThePrice) {
    Towar t = Goods("Papier A4", "12,50", "ryza", "22");
    // "PAPIER" is found because case is ignored, "22" through the rate text, and the empty text
    // matches too; "12,50" stands only in the price.
    const struct {
        const char* what;
        bool found;
    } cases[] = {
        {"PAPIER", true}, {"ryz", true}, {"22", true}, {"12,50", false}, {"", true}, {"a5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.ContainsString(KLString(c.what)), c.found) << c.what;
}

TEST(Towar, EntryInterface) {
    Towar t = Goods("x", "1", "kg", "7");
    // The new object is blank rather than a copy of t, and the caller deletes it.
    DatabaseEntry* made = t.CreateNewObject();
    Towar* fresh = dynamic_cast<Towar*>(made);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name.length, 0);
    EXPECT_EQ(fresh->price.Hundredths(), 0);
    delete made;
    EXPECT_EQ(t.GetAddMessage(), MSG_ADD_GOODS);
    // The number itself is checked as well, so renumbering the constant fails here.
    EXPECT_EQ(t.GetAddMessage(), 24u);
}

// The dialog comes from the maker the windows layer registers; without one there is none.
TEST(Towar, EditWindowComesFromTheRegisteredMaker) {
    Towar t;
    // The maker is shared by the whole program, so the test clears it here and again at the end.
    SetTowarEditWindowMaker(nullptr);
    EXPECT_EQ(t.GetEditWindow(), nullptr);

    // Static, so that the lambda can use both variables without capturing anything.
    static Towar* asked = nullptr;
    // Only the address serves as a window; it is compared and never used as a BWindow.
    static int window = 0;
    SetTowarEditWindowMaker([](Towar* towar) {
        asked = towar;
        return reinterpret_cast<BWindow*>(&window);
    });
    EXPECT_EQ(t.GetEditWindow(), reinterpret_cast<BWindow*>(&window));
    EXPECT_EQ(asked, &t);
    SetTowarEditWindowMaker(nullptr);
}

} // namespace

// The goods dialog: its fields and buttons, the unit and VAT buttons, the Netto/Brutto pair,
// and how it writes the record back.

#include "tests/windows/DataBaseWindowFixture.h"

#include "core/CommandCodes.h"
#include "windows/TowarDlg.h"

#include <algorithm>

namespace {

class TowarDlgTest : public StoreWindowsTest {
protected:
    // The dialog the record's own GetEditWindow makes, shown as the browser shows it.
    BWindow* Open(Towar* goods) {
        BWindow* dialog = goods->GetEditWindow();
        if (dialog == nullptr)
            return nullptr;
        dialog->Show();
        harness::WaitIdle();
        return dialog;
    }

    Towar Stored(Towar* goods) {
        DataGuard guard(App()->dataLock);
        return *goods;
    }

    static std::string Price(BWindow* dialog) { return harness::Text(Field(dialog, "Cena")); }
    static int32 ValueOf(BWindow* dialog, const char* button) {
        return harness::Value(harness::Find<BButton>(dialog, button));
    }
};

TEST_F(TowarDlgTest, ANewEntryFromDodajShowsTheDefaultsWithNettoPressed) {
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Press(browser, "Add"));
    BWindow* dialog = harness::FindWindow(kGoodsDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<TowarDlg*>(dialog), nullptr);
    EXPECT_EQ(dialog->Frame(), BRect(200, 100, 530, 320));
    EXPECT_EQ(dialog->Flags(), 0x42u);
    EXPECT_EQ(harness::FindView(dialog, "widoczek")->ViewColor(), make_color(210, 210, 210));

    struct Expected {
        const char* name;
        const char* label;
        BRect frame;
        float divider;
        const char* text;
    };
    const Expected fields[] = {
        {"Nazwa", "Nazwa :", BRect(10, 10, 320, 40), 70, "Nowy towar"},
        {"Jednostka", "Jednostka miary :", BRect(10, 50, 150, 80), 100, "szt."},
        {"StawkaVat", "Stawka VAT :", BRect(10, 90, 150, 120), 100, "22"},
        {"Cena", "Cena :", BRect(10, 130, 178, 160), 100, "0,00"},
    };
    for (const Expected& f : fields) {
        SCOPED_TRACE(f.name);
        BTextControl* field = Field(dialog, f.name);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->Label(), f.label);
        EXPECT_EQ(field->Frame(), f.frame);
        EXPECT_EQ(field->Divider(), f.divider);
        EXPECT_EQ(harness::Text(field), f.text);
    }
    EXPECT_EQ(ValueOf(dialog, "Netto"), 1);
    EXPECT_EQ(ValueOf(dialog, "Brutto"), 0);
    EXPECT_EQ(harness::Find<BButton>(dialog, "OK")->Command(), MSG_OK);
}

// Each button replaces the field's whole text. The VAT buttons' codes run against their
// order on screen.
TEST_F(TowarDlgTest, UnitAndVatButtonsPutTheirTextIntoTheirField) {
    Towar* goods = AddGoods({"Klej", "4,00", "opakowanie", "8"});
    BWindow* dialog = Open(goods);
    ASSERT_NE(dialog, nullptr);
    struct Button {
        const char* name;
        const char* label;
        uint32 command;
        const char* field;
        const char* text;
    };
    // In screen order, left to right: units, then rates.
    const Button buttons[] = {
        {"szt", "szt.", MSG_UNIT_SZT, "Jednostka", "szt."},
        {"egz", "egz.", MSG_UNIT_EGZ, "Jednostka", "egz."},
        {"l", "l", MSG_UNIT_L, "Jednostka", "l"},
        {"kg", "kg", MSG_UNIT_KG, "Jednostka", "kg"},
        {"g", "g", MSG_UNIT_G, "Jednostka", "g"},
        {"m", "m", MSG_UNIT_M, "Jednostka", "m"},
        {"22", "22", 31, "StawkaVat", "22"},
        {"7", "7", 30, "StawkaVat", "7"},
        {"3", "3", 29, "StawkaVat", "3"},
        {"0", "0", 28, "StawkaVat", "0"},
        {"zw", "zw", 32, "StawkaVat", "zw"},
        {"nd", "nd", 33, "StawkaVat", "nd"},
    };
    float lastLeft[2] = {0, 0};
    for (int i = 0; i < 12; ++i) {
        const Button& b = buttons[i];
        SCOPED_TRACE(b.name);
        auto* button = harness::Find<BButton>(dialog, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->Label(), b.label);
        EXPECT_EQ(button->Command(), b.command);
        const BRect frame = button->Frame();
        EXPECT_EQ(frame.left, 155 + 28 * (i % 6));
        EXPECT_EQ(frame.top, i < 6 ? 48 : 88);
        EXPECT_GT(frame.left, lastLeft[i / 6]);
        lastLeft[i / 6] = frame.left;

        ASSERT_TRUE(Retype(Field(dialog, b.field), "coś innego"));
        ASSERT_TRUE(Press(dialog, b.name));
        EXPECT_EQ(harness::Text(Field(dialog, b.field)), b.text);
    }
    EXPECT_EQ(ValueOf(dialog, "Netto"), 1) << "the mode shows after every button";
    EXPECT_EQ(ValueOf(dialog, "Brutto"), 0);
}

TEST_F(TowarDlgTest, BruttoAndNettoConvertThePriceWithTheRateInTheField) {
    Towar* goods = AddGoods({"Papier", "100,00", "ryza", "22"});
    BWindow* dialog = Open(goods);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Press(dialog, "Brutto"));
    EXPECT_EQ(Price(dialog), "122,00");
    EXPECT_EQ(ValueOf(dialog, "Brutto"), 1);
    EXPECT_EQ(ValueOf(dialog, "Netto"), 0);
    ASSERT_TRUE(Press(dialog, "Brutto"));
    EXPECT_EQ(Price(dialog), "122,00") << "already gross";
    EXPECT_EQ(ValueOf(dialog, "Brutto"), 1);
    ASSERT_TRUE(Press(dialog, "Netto"));
    EXPECT_EQ(Price(dialog), "100,00");
    EXPECT_EQ(ValueOf(dialog, "Netto"), 1);
    EXPECT_EQ(ValueOf(dialog, "Brutto"), 0);
    ASSERT_TRUE(Press(dialog, "Netto"));
    EXPECT_EQ(Price(dialog), "100,00") << "already net";

    // Rates as typed or pressed; one that is no number counts as 0.
    struct Case {
        const char* rate;
        const char* net;
        const char* gross;
        const char* back; // "Netto" after "Brutto"
    };
    const Case cases[] = {
        {"7", "100,00", "107,00", "100,00"}, {"3", "19,99", "20,59", "19,99"},
        {"zw", "100", "100,00", "100,00"},   {"nd", "12,5", "12,50", "12,50"},
        {"0", "55,55", "55,55", "55,55"},    {"22", "0,01", "0,01", "0,01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.net);
        ASSERT_TRUE(Retype(Field(dialog, "StawkaVat"), c.rate));
        ASSERT_TRUE(Retype(Field(dialog, "Cena"), c.net));
        ASSERT_TRUE(Press(dialog, "Brutto"));
        EXPECT_EQ(Price(dialog), c.gross);
        ASSERT_TRUE(Press(dialog, "Netto"));
        EXPECT_EQ(Price(dialog), c.back);
    }
}

// The record keeps the net price; the rate of the moment of writing back converts it.
TEST_F(TowarDlgTest, AGrossPriceIsStoredAsNetByOkAndByTheCloseBox) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        Towar* goods = AddGoods({"Papier", "1,00", "ryza", "22"});
        BWindow* dialog = Open(goods);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Press(dialog, "Brutto"));
        ASSERT_TRUE(Retype(Field(dialog, "Cena"), "122,00"));
        ASSERT_TRUE(closeBox ? harness::CloseBox(dialog)
                             : harness::Click(harness::FindView(dialog, "OK")));
        harness::WaitIdle();
        EXPECT_EQ(harness::FindWindow(kGoodsDialog), nullptr);
        EXPECT_EQ(Stored(goods).price.Hundredths(), 10000);

        // A rate changed in gross mode leaves the text alone and converts at the end.
        dialog = Open(goods);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Press(dialog, "Brutto"));
        ASSERT_EQ(Price(dialog), "122,00");
        ASSERT_TRUE(Press(dialog, "7"));
        EXPECT_EQ(Price(dialog), "122,00");
        ASSERT_TRUE(closeBox ? harness::CloseBox(dialog)
                             : harness::Click(harness::FindView(dialog, "OK")));
        harness::WaitIdle();
        const Towar stored = Stored(goods);
        EXPECT_STREQ(stored.vatRateText.data, "7");
        EXPECT_EQ(stored.price.Hundredths(), 11402) << "122 / 1.07";
    }
}

// Whatever was typed is stored, only without the blanks and tabs around it.
TEST_F(TowarDlgTest, TextsAreStoredTrimmedAndOtherwiseAsTyped) {
    Towar* goods = AddGoods({"Klej", "4,00", "szt.", "22"});
    BWindow* dialog = Open(goods);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "  Zeszyt w kratkę  "));
    ASSERT_TRUE(Retype(Field(dialog, "Jednostka"), " op. "));
    ASSERT_TRUE(Retype(Field(dialog, "StawkaVat"), "  8 "));
    ASSERT_TRUE(Retype(Field(dialog, "Cena"), "   12,5 "));
    // Tabs cannot be typed into a field (Tab moves the focus); pasted, they are trimmed too.
    Field(dialog, "Nazwa")->SetText("\t Zeszyt w kratkę \t");
    ASSERT_TRUE(Press(dialog, "OK"));
    const Towar stored = Stored(goods);
    EXPECT_STREQ(stored.name.data, "Zeszyt w kratkę");
    EXPECT_STREQ(stored.unit.data, "op.");
    EXPECT_STREQ(stored.vatRateText.data, "8");
    EXPECT_EQ(stored.price.Hundredths(), 1250);
    EXPECT_EQ(stored.vatRate.Hundredths(), 0) << "the numeric rate is not the dialog's";
}

// A record removed from the store while its dialog is open stays a valid object; writing it
// back is harmless and no longer shows in the store.
TEST_F(TowarDlgTest, ADialogOnAnEntryRemovedMeanwhileStaysHarmless) {
    Towar* goods = AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 0));
    ASSERT_TRUE(Press(browser, "Edit"));
    BWindow* dialog = harness::FindWindow(kGoodsDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness::Activate(browser));
    ASSERT_TRUE(RemoveSelected(browser));
    ASSERT_EQ(ShownNames(browser), (std::vector<std::string>{"Kreda"}));

    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Klej biurowy"));
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_STREQ(Stored(goods).name.data, "Klej biurowy");
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Kreda"}));
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(App()->towary.GetIndex(goods), -1);
}

} // namespace

// The contractor dialog: its fields, the town lookup by postal code, what "OK" writes and
// teaches, the close box that discards, and the mark beside a mistyped NIP.

#include "tests/windows/DataBaseWindowFixture.h"

#include "core/CommandCodes.h"
#include "data/KodPocztowy.h"
#include "data/Nip.h"
#include "windows/OsobaDlg.h"

namespace {

class OsobaDlgTest : public StoreWindowsTest {
protected:
    BWindow* Open(Osoba* contractor) {
        BWindow* dialog = contractor->GetEditWindow();
        if (dialog == nullptr)
            return nullptr;
        dialog->Show();
        harness::WaitIdle();
        return dialog;
    }

    Osoba Stored(Osoba* contractor) {
        DataGuard guard(App()->dataLock);
        return *contractor;
    }

    void SetSwitches(int useCodes, int updateCodes) {
        DataGuard guard(App()->dataLock);
        App()->config.uKod = useCodes;
        App()->config.dKod = updateCodes;
    }

    // The postal-code store as (code, town) pairs in store order.
    std::vector<std::pair<std::string, std::string>> Codes() {
        std::vector<std::pair<std::string, std::string>> codes;
        DataGuard guard(App()->dataLock);
        for (int i = 0; i < App()->kodyPocztowe.count; ++i) {
            auto* kod = static_cast<KodPocztowy*>(App()->kodyPocztowe.entries[i]);
            codes.emplace_back(kod->code.data, kod->town.data);
        }
        return codes;
    }

    // The mark's words as drawn; empty when there is none.
    static bool MarkShown(BWindow* dialog, const char* words = nullptr) {
        auto* mark = static_cast<NipMark*>(harness::FindView(dialog, "NipMark"));
        if (words)
            return harness::DrawnBy(mark).FindText(words).has_value();
        for (const char* any : {nip::Mark(nip::State::Mistyped), nip::Mark(nip::State::NotNip),
                                nip::Mark(nip::State::Impossible)})
            if (harness::DrawnBy(mark).FindText(any).has_value())
                return true;
        return false;
    }
};

TEST_F(OsobaDlgTest, ANewEntryFromDodajShowsItsNameAndEmptyFields) {
    BWindow* browser = OpenContractors();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Press(browser, "Add"));
    BWindow* dialog = harness::FindWindow(kContractorDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<OsobaDlg*>(dialog), nullptr);
    EXPECT_EQ(dialog->Frame(), BRect(200, 100, 500, 320));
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
        {"Nazwa", "Nazwa :", BRect(10, 10, 290, 40), 70, "Nowy kontrahent"},
        {"Adres", "Adres :", BRect(10, 50, 290, 80), 70, ""},
        {"Kod", "Kod, miasto :", BRect(10, 85, 130, 115), 70, ""},
        {"Miasto", "", BRect(130, 85, 290, 115), 0, ""},
        {"ID", "NIP, REGON :", BRect(10, 130, 290, 160), 70, ""},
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
    EXPECT_EQ(Field(dialog, "Kod")->Command(), MSG_POSTAL_CODE_1);
    EXPECT_EQ(harness::Find<BButton>(dialog, "OK")->Command(), MSG_OK);
    EXPECT_FALSE(MarkShown(dialog));

    // Tab goes through the fields in their order.
    ASSERT_TRUE(harness::Click(Field(dialog, "Nazwa")));
    for (const char* next : {"Adres", "Kod", "Miasto", "ID"}) {
        ASSERT_TRUE(harness::Tab(dialog));
        harness::WaitIdle();
        EXPECT_EQ(harness::Focus(dialog), Field(dialog, next)) << next;
    }
}

// Enter in the code field fills an empty town when the switch is on; a typed town stays.
TEST_F(OsobaDlgTest, EnterInThePostalCodeFillsAnEmptyTownFromTheStore) {
    App()->DodajKod("30-001", "Kraków");
    App()->DodajKod("00-950", "Warszawa");
    struct Case {
        int useCodes;
        const char* town;     // typed before
        const char* code;     // typed
        const char* expected; // the town field afterwards
    };
    const Case cases[] = {
        {1, "", "30-001", "Kraków"},
        {1, "", "  00-950 ", "Warszawa"}, // looked up without the blanks
        {1, "   ", "30-001", "Kraków"},   // blanks are no town
        {1, "Wieliczka", "30-001", "Wieliczka"},
        {1, "", "30001", ""},  // codes are compared as typed
        {1, "", "99-999", ""}, // unknown: nothing changes
        {0, "", "30-001", ""},
        {2, "", "30-001", ""}, // on only when 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / '" + c.town + "' / " + std::to_string(c.useCodes));
        SetSwitches(c.useCodes, 1);
        Osoba* contractor = AddContractor({"Firma", "", ""});
        BWindow* dialog = Open(contractor);
        ASSERT_NE(dialog, nullptr);
        if (*c.town != '\0') {
            ASSERT_TRUE(harness::Type(Field(dialog, "Miasto"), c.town));
        }
        ASSERT_TRUE(harness::Type(Field(dialog, "Kod"), c.code));
        ASSERT_TRUE(harness::Enter(dialog));
        harness::WaitIdle();
        EXPECT_EQ(harness::Text(Field(dialog, "Miasto")), c.expected);
        EXPECT_STREQ(Stored(contractor).town.data, "") << "the record waits for OK";
        ASSERT_TRUE(harness::CloseBox(dialog));
        harness::WaitIdle();
    }
}

TEST_F(OsobaDlgTest, OkWritesTheTrimmedFieldsAndTeachesThePostalCodeStoreAlways) {
    Osoba* contractor = AddContractor({"Stara nazwa", "Stare", "ul. Stara 1"});
    {
        DataGuard guard(App()->dataLock);
        contractor->bank = "PKO BP";
        contractor->accountNumber = "12 3456 7890";
    }
    SetSwitches(1, 0); // learning at "OK" does not ask the update switch
    BWindow* dialog = Open(contractor);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(harness::Text(Field(dialog, "Nazwa")), "Stara nazwa");
    EXPECT_EQ(harness::Text(Field(dialog, "Adres")), "ul. Stara 1");
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "  Zakład Usługowy „Łania”  "));
    ASSERT_TRUE(Retype(Field(dialog, "Adres"), " ul. Długa 5 "));
    ASSERT_TRUE(Retype(Field(dialog, "Kod"), " 30-001 "));
    ASSERT_TRUE(Retype(Field(dialog, "Miasto"), "  Kraków"));
    ASSERT_TRUE(Retype(Field(dialog, "ID"), " 123-456-32-18 "));
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_EQ(harness::FindWindow(kContractorDialog), nullptr);

    const Osoba stored = Stored(contractor);
    EXPECT_STREQ(stored.name.data, "Zakład Usługowy „Łania”");
    EXPECT_STREQ(stored.address.data, "ul. Długa 5");
    EXPECT_STREQ(stored.postalCode.data, "30-001");
    EXPECT_STREQ(stored.town.data, "Kraków");
    EXPECT_STREQ(stored.idNumber.data, "123-456-32-18");
    EXPECT_STREQ(stored.bank.data, "PKO BP") << "not the dialog's";
    EXPECT_STREQ(stored.accountNumber.data, "12 3456 7890");
    using Codes_ = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Codes(), (Codes_{{"30-001", "Kraków"}}));

    // Another town for a known code replaces it; empty code and town are learnt as well.
    dialog = Open(contractor);
    ASSERT_TRUE(Retype(Field(dialog, "Miasto"), "Kraków-Podgórze"));
    ASSERT_TRUE(Press(dialog, "OK"));
    Osoba* other = AddContractor({"Bez adresu", "", ""});
    dialog = Open(other);
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_EQ(Codes(), (Codes_{{"30-001", "Kraków-Podgórze"}, {"", ""}}));

    // Learnt here, a code is found by the next lookup.
    Osoba* third = AddContractor({"Trzecia", "", ""});
    dialog = Open(third);
    ASSERT_TRUE(harness::Type(Field(dialog, "Kod"), "30-001"));
    ASSERT_TRUE(harness::Enter(dialog));
    harness::WaitIdle();
    EXPECT_EQ(harness::Text(Field(dialog, "Miasto")), "Kraków-Podgórze");
}

TEST_F(OsobaDlgTest, TheCloseBoxDiscardsTheEdits) {
    Osoba* contractor = AddContractor({"Firma", "Gdańsk", "ul. Morska 2"});
    BWindow* dialog = Open(contractor);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Inna firma"));
    ASSERT_TRUE(Retype(Field(dialog, "Kod"), "80-001"));
    ASSERT_TRUE(Retype(Field(dialog, "Miasto"), "Sopot"));
    ASSERT_TRUE(harness::CloseBox(dialog));
    harness::WaitIdle();
    EXPECT_EQ(harness::FindWindow(kContractorDialog), nullptr);
    const Osoba stored = Stored(contractor);
    EXPECT_STREQ(stored.name.data, "Firma");
    EXPECT_STREQ(stored.town.data, "Gdańsk");
    EXPECT_TRUE(Codes().empty());
}

// The mark shows exactly where a KSeF export of the contractor's invoice would refuse the
// number, with the export's reason: ten digits whose check digit is wrong (also written among
// other words and numbers, as the field's label asks for), digits that are no NIP, a NIP of
// no tax office. A right NIP, or no digits at all (a private person), get none. The mark
// follows every keystroke, never changes the text and never stops "OK".
TEST_F(OsobaDlgTest, ANipTheExportWouldRefuseGetsAQuietMarkThatBlocksNothing) {
    const char* mistyped = "błędna cyfra kontrolna NIP";
    const char* notNip = "to nie jest numer NIP (10 cyfr)";
    struct Case {
        const char* text;
        const char* mark; // nullptr: none
    };
    const Case cases[] = {
        {"1234563218", nullptr}, // 1·6+2·5+3·7+4·2+5·3+6·4+3·5+2·6+1·7 = 118 ≡ 8 (mod 11)
        {"123-456-32-18", nullptr},
        {"123-45-63-218", nullptr},
        {"123 456 32 18", nullptr},
        {"123.456.32.18", nullptr},
        {"1234563219", mistyped},
        {"123-456-32-17", mistyped},
        {"1234567890", mistyped}, // the sum leaves 10: no check digit fits
        {"7251801126", nullptr},  // 7·6+2·5+5·7+1·2+8·3+0·4+1·5+1·6+2·7 = 138 ≡ 6
        {"725-180-11-27", mistyped},
        {"PL7251801126", nullptr},
        {"PL7251801127", mistyped},
        {"NIP 725-180-11-26, REGON 123456785", nullptr},
        {"NIP 725-180-11-27, REGON 123456785", mistyped},
        {"REGON 123456785; NIP: 7251801127", mistyped},
        {"NIP 7251801126 / 1234563219", mistyped}, // the second of two
        {"000-000-00-00", "nie ma takiego numeru NIP"},
        {"725-180-11-27 123456785", notNip}, // nineteen digits in one run: which ten?
        {"tel. 58-123-45-67", notNip},
        {"123456785", notNip}, // nine digits: a REGON
        {"12345678512347", notNip},
        {"", nullptr},
        {"NIP: brak", nullptr},
        {"osoba prywatna", nullptr},
    };
    Osoba* contractor = AddContractor({"Firma", "", ""});
    BWindow* dialog = Open(contractor);
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Retype(Field(dialog, "ID"), c.text));
        EXPECT_EQ(MarkShown(dialog), c.mark != nullptr);
        if (c.mark) {
            EXPECT_TRUE(MarkShown(dialog, c.mark));
        }
        EXPECT_EQ(harness::Text(Field(dialog, "ID")), c.text);
    }

    // Opened on a record with a mistyped NIP, the mark shows at once; "OK" stores it as typed.
    {
        DataGuard guard(App()->dataLock);
        contractor->idNumber = "725-180-11-27";
    }
    ASSERT_TRUE(harness::CloseBox(dialog));
    dialog = Open(contractor);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(MarkShown(dialog));
    // One keystroke mends it: the mark goes.
    ASSERT_TRUE(harness::Click(Field(dialog, "ID")));
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::End));
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::BackSpace));
    ASSERT_TRUE(harness::TypeKeys(dialog, "6"));
    harness::WaitIdle();
    EXPECT_FALSE(MarkShown(dialog));
    ASSERT_TRUE(harness::TypeKeys(dialog, "1"));
    harness::WaitIdle();
    EXPECT_TRUE(MarkShown(dialog, notNip)) << "eleven digits are no NIP";
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::BackSpace));
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::BackSpace));
    ASSERT_TRUE(harness::TypeKeys(dialog, "7"));
    harness::WaitIdle();
    EXPECT_TRUE(MarkShown(dialog));
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_EQ(harness::FindWindow(kContractorDialog), nullptr);
    EXPECT_STREQ(Stored(contractor).idNumber.data, "725-180-11-27");
}

TEST_F(OsobaDlgTest, ADialogOnAnEntryRemovedMeanwhileStaysHarmless) {
    Osoba* contractor = AddContractor({"Firma", "Gdańsk", "ul. Morska 2"});
    BWindow* browser = OpenContractors();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 0));
    ASSERT_TRUE(Press(browser, "Edit"));
    BWindow* dialog = harness::FindWindow(kContractorDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness::Activate(browser));
    ASSERT_TRUE(RemoveSelected(browser));
    EXPECT_TRUE(harness::ListTexts(List(browser)).empty());

    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Firma po zmianie"));
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_STREQ(Stored(contractor).name.data, "Firma po zmianie");
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_TRUE(harness::ListTexts(List(browser)).empty());
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(App()->kontrahenci.count, 0);
    EXPECT_EQ(App()->usuniete.GetIndex(contractor), 0);
}

} // namespace

// The configuration dialog edits the configuration live: typed in a field, a value is in the
// configuration at once; committed, the field shows what was stored; activated, the dialog
// shows what other windows changed meanwhile.

#include "tests/windows/KalmenoRun.h"

#include "platform/BBox.h"
#include "platform/BCheckBox.h"
#include "platform/BMessenger.h"
#include "platform/BTextControl.h"
#include "windows/ConfigDlg.h"

#include <climits>

namespace {

const char* const kTitle = "Kalmeno 0.6.1 - Konfiguracja";

class ConfigDlgTest : public ::testing::Test {
protected:
    // The dialog as the user opens it: "Konfiguracja" in the launcher.
    BWindow* OpenDialog() {
        const int open = CountDialogs();
        if (!harness::Click(harness::FindView(program.Launcher(), "konfiguracja")))
            return nullptr;
        harness::WaitIdle();
        return harness::FindWindow(kTitle, open);
    }

    static int CountDialogs() {
        int n = 0;
        while (harness::FindWindow(kTitle, n))
            ++n;
        return n;
    }

    static BTextControl* Field(BWindow* dialog, const char* name) {
        return harness::Find<BTextControl>(dialog, name);
    }

    // Empties the field as the user does (End, then Backspace over every byte: each deletes
    // one UTF-8 character, so one per byte is enough) and types the text.
    static bool Retype(BTextControl* field, const std::string& text) {
        BWindow* dialog = field->Window();
        if (!harness::Click(field) || !harness::PressKey(dialog, harness::key::End))
            return false;
        for (size_t i = harness::Text(field).size(); i > 0; --i)
            harness::PressKey(dialog, harness::key::BackSpace);
        return harness::TypeKeys(dialog, text) && harness::WaitIdle();
    }

    KLConfig Config() {
        DataGuard guard(program.app->dataLock);
        return program.app->config;
    }

    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

TEST_F(ConfigDlgTest, OpensShowingTheConfigurationWithItsLayout) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame(), BRect(200, 140, 500, 480));
    EXPECT_EQ(dialog->Flags(), 0x42u);
    EXPECT_STREQ(harness::Find<BBox>(dialog, "box")->Label(), "Dane firmy:");

    // Defaults: number 1, empty texts, all four switches on.
    EXPECT_EQ(harness::Text(Field(dialog, "fakturanum")), "1");
    struct Text {
        const char* name;
        const char* label;
    };
    const Text texts[] = {
        {"fakturamiejsce", "Miejsce wystawienia faktury:"},
        {"Sprzedawca_Nazwa", "Nazwa :"},
        {"Sprzedawca_Adres", "Adres :"},
        {"Sprzedawca_KodPocztowy", "Kod, Miasto:"},
        {"Sprzedawca_Miasto", ""},
        {"Sprzedawca_Numer", "Nr ident. :"},
        {"Sprzedawca_Bank", "Bank :"},
        {"Sprzedawca_NumerKonta", "Nr konta :"},
    };
    for (const Text& t : texts) {
        BTextControl* field = Field(dialog, t.name);
        ASSERT_NE(field, nullptr) << t.name;
        EXPECT_EQ(harness::Text(field), "") << t.name;
        EXPECT_STREQ(field->Label(), t.label) << t.name;
    }
    const char* const boxes[] = {"DodajTowary", "DodajKontrahentow", "DodajKody", "UzyjKody"};
    for (const char* name : boxes) {
        ASSERT_NE(harness::Find<BCheckBox>(dialog, name), nullptr) << name;
        EXPECT_EQ(harness::Value(harness::Find<BCheckBox>(dialog, name)), 1) << name;
    }

    // A configuration with values; a switch stored as 2 counts as off.
    {
        DataGuard guard(program.app->dataLock);
        KLConfig& config = program.app->config;
        config.fNum = 314;
        config.sNaz = "Zakład Usługowy Łódź";
        config.sKnt = "12 1020 0000";
        config.fMie = "Łódź";
        config.dTow = 2;
        config.uKod = 0;
    }
    BWindow* second = OpenDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(harness::Text(Field(second, "fakturanum")), "314");
    EXPECT_EQ(harness::Text(Field(second, "Sprzedawca_Nazwa")), "Zakład Usługowy Łódź");
    EXPECT_EQ(harness::Text(Field(second, "Sprzedawca_NumerKonta")), "12 1020 0000");
    EXPECT_EQ(harness::Text(Field(second, "fakturamiejsce")), "Łódź");
    const int32 expected[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(harness::Value(harness::Find<BCheckBox>(second, boxes[i])), expected[i])
            << boxes[i];
}

TEST_F(ConfigDlgTest, EveryKeystrokeReachesTheConfigurationAtOnce) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* field;
        KLString KLConfig::*member;
    };
    const Case cases[] = {
        {"Sprzedawca_Nazwa", &KLConfig::sNaz},       {"Sprzedawca_Adres", &KLConfig::sAdr},
        {"Sprzedawca_KodPocztowy", &KLConfig::sKdP}, {"Sprzedawca_Miasto", &KLConfig::sMia},
        {"Sprzedawca_Numer", &KLConfig::sNID},       {"Sprzedawca_Bank", &KLConfig::sBnk},
        {"Sprzedawca_NumerKonta", &KLConfig::sKnt},  {"fakturamiejsce", &KLConfig::fMie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        BTextControl* field = Field(dialog, c.field);
        ASSERT_TRUE(harness::Type(field, "Ż"));
        harness::WaitIdle();
        EXPECT_STREQ((Config().*c.member).data, "Ż");
        ASSERT_TRUE(harness::TypeKeys(dialog, "ółw"));
        harness::WaitIdle();
        EXPECT_STREQ((Config().*c.member).data, "Żółw");
    }

    // The number follows every keystroke as far as it reads as a number; the field keeps
    // what was typed until it is committed, and then shows the stored number.
    BTextControl* number = Field(dialog, "fakturanum");
    ASSERT_TRUE(Retype(number, "12a"));
    EXPECT_EQ(Config().fNum, 12);
    EXPECT_EQ(harness::Text(number), "12a");
    ASSERT_TRUE(Retype(number, "3"));
    EXPECT_EQ(Config().fNum, 3);
    ASSERT_TRUE(Retype(number, ""));
    EXPECT_EQ(Config().fNum, 3) << "an emptied field is no number: the last good one stays";
    ASSERT_TRUE(harness::TypeKeys(dialog, "12a"));
    ASSERT_TRUE(harness::Enter(dialog));
    harness::WaitIdle();
    EXPECT_EQ(Config().fNum, 12);
    EXPECT_EQ(harness::Text(number), "12");
}

// A number in 1 ... 99999999 is stored and shown as stored; anything else is marked (the frame
// on the field and the range in words), stays in the field for the user to mend, and is
// not stored: the configuration keeps the last good number the field held (it follows every
// keystroke), so no form can take a number outside the range.
TEST_F(ConfigDlgTest, ACommittedNumberIsShownAsStoredAndOneOutOfRangeIsMarked) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    BTextControl* number = Field(dialog, "fakturanum");
    auto* words = dynamic_cast<NumberMark*>(harness::FindView(dialog, "NumberRange"));
    ASSERT_NE(words, nullptr);
    struct Case {
        const char* typed;
        int stored; // 0: refused
        const char* shown;
    };
    const Case cases[] = {
        {"007", 7, "7"},
        {"99999999", 99999999, "99999999"},
        {"1", 1, "1"},
        {"", 0, ""},
        {"abc", 0, "abc"},
        {"0", 0, "0"},
        {" -7", 0, " -7"},
        {"100000000", 0, "100000000"},
        {"2147483648", 0, "2147483648"},
        {"99999999999999999999", 0, "99999999999999999999"},
        {"42", 42, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Retype(number, c.typed));
        const int before = Config().fNum;
        ASSERT_TRUE(harness::Enter(dialog));
        harness::WaitIdle();
        const int after = Config().fNum;
        EXPECT_EQ(after, c.stored != 0 ? c.stored : before);
        EXPECT_TRUE(KLConfig::InRange(after)) << after;
        EXPECT_EQ(harness::Text(number), c.shown);
        EXPECT_EQ(number->IsMarked(), c.stored == 0);
        EXPECT_EQ(words->Shown(), c.stored == 0);
    }
}

TEST_F(ConfigDlgTest, TextsAreStoredExactlyAsTypedBlanksIncluded) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    BTextControl* name = Field(dialog, "Sprzedawca_Nazwa");
    ASSERT_TRUE(harness::Type(name, "  Firma  "));
    ASSERT_TRUE(harness::Enter(dialog));
    harness::WaitIdle();
    EXPECT_STREQ(Config().sNaz.data, "  Firma  ");
    EXPECT_EQ(harness::Text(name), "  Firma  ");
}

TEST_F(ConfigDlgTest, ClosingWithoutEnterKeepsWhatWasTyped) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness::Type(Field(dialog, "Sprzedawca_Nazwa"), "Hurtownia"));
    ASSERT_TRUE(harness::Type(Field(dialog, "Sprzedawca_Bank"), "PKO"));
    ASSERT_TRUE(harness::CloseBox(dialog));
    harness::WaitIdle();
    EXPECT_EQ(harness::FindWindow(kTitle), nullptr) << "the dialog closes at once";
    EXPECT_STREQ(Config().sNaz.data, "Hurtownia");
    EXPECT_STREQ(Config().sBnk.data, "PKO");
}

TEST_F(ConfigDlgTest, TwoDialogsSeeEachOthersCommitsWhenActivated) {
    BWindow* first = OpenDialog();
    BWindow* second = OpenDialog();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ASSERT_TRUE(harness::Activate(first));
    harness::WaitIdle();
    ASSERT_TRUE(harness::Type(Field(first, "Sprzedawca_Nazwa"), "Nowa nazwa"));
    ASSERT_TRUE(harness::Enter(first));
    // A new invoice takes its number meanwhile.
    {
        DataGuard guard(program.app->dataLock);
        program.app->config.fNum++;
    }
    harness::WaitIdle();
    EXPECT_EQ(harness::Text(Field(second, "Sprzedawca_Nazwa")), "")
        << "the other dialog shows it only when activated";

    ASSERT_TRUE(harness::Activate(second));
    harness::WaitIdle();
    EXPECT_EQ(harness::Text(Field(second, "Sprzedawca_Nazwa")), "Nowa nazwa");
    EXPECT_EQ(harness::Text(Field(second, "fakturanum")), "2");
}

TEST_F(ConfigDlgTest, EachBoxSetsAllFourSwitches) {
    {
        DataGuard guard(program.app->dataLock);
        program.app->config.dKon = 2; // off, as any value but 1
    }
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(harness::Value(harness::Find<BCheckBox>(dialog, "DodajKontrahentow")), 0);

    ASSERT_TRUE(harness::Click(harness::Find<BCheckBox>(dialog, "UzyjKody")));
    harness::WaitIdle();
    KLConfig config = Config();
    EXPECT_EQ(config.dTow, 1);
    EXPECT_EQ(config.dKon, 0) << "written as the box shows it";
    EXPECT_EQ(config.dKod, 1);
    EXPECT_EQ(config.uKod, 0);

    ASSERT_TRUE(harness::Click(harness::Find<BCheckBox>(dialog, "DodajKontrahentow")));
    harness::WaitIdle();
    config = Config();
    EXPECT_EQ(config.dKon, 1);
    EXPECT_EQ(config.uKod, 0);
}

// Clicking a box right after typing: the field's commit reloads the dialog while the click's
// own message is still on its way; the reload must not take the tick back.
TEST_F(ConfigDlgTest, ATickRightAfterTypingIsKeptAsWellAsTheText) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Firma " + std::to_string(round);
        ASSERT_TRUE(Retype(Field(dialog, "Sprzedawca_Nazwa"), name));
        BCheckBox* box = harness::Find<BCheckBox>(dialog, "DodajKody");
        const int32 before = harness::Value(box);
        ASSERT_TRUE(harness::Click(box));
        harness::WaitIdle();
        EXPECT_EQ(harness::Value(box), 1 - before);
        const KLConfig config = Config();
        EXPECT_EQ(config.dKod, 1 - before);
        EXPECT_EQ(config.sNaz.data, name);
    }
}

// Reloading does not disturb the field being typed in: a field that already shows the
// configuration's value is not set again, so its cursor stays where the user put it.
TEST_F(ConfigDlgTest, ReloadingLeavesAFieldThatMatchesAlone) {
    BWindow* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    BTextControl* name = Field(dialog, "Sprzedawca_Nazwa");
    ASSERT_TRUE(harness::Type(name, "abc"));
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::Home));
    {
        DataGuard guard(program.app->dataLock);
        program.app->config.fNum = 99;
    }
    // Any message the dialog does not know reloads it.
    const BMessage unknown(4);
    ASSERT_TRUE(BMessenger(dialog).PostMessage(&unknown));
    harness::WaitIdle();
    ASSERT_EQ(harness::Text(Field(dialog, "fakturanum")), "99") << "the dialog reloaded";

    ASSERT_TRUE(harness::TypeKeys(dialog, "X"));
    harness::WaitIdle();
    EXPECT_EQ(harness::Text(name), "Xabc");
    EXPECT_STREQ(Config().sNaz.data, "Xabc");
}

} // namespace

// The sales register window of the running program: opened from the launcher, a period chosen
// by typing it, the archive's invoices of it listed with their rates and totals, an unreadable
// file listed by its name, and the CSV written where the user said, asking before it replaces a
// file.

#include "tests/windows/KalmenoRun.h"

#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BTextControl.h"
#include "tests/support/SampleInvoice.h"
#include "windows/ZestawienieWnd.h"

#include <ctime>

namespace {

const char* const kTitle = "Zestawienie sprzedaży";

void SaveInvoice(const char* number, const char* issued, const char* buyer,
                 std::initializer_list<std::pair<const char*, const char*>> lines) {
    Faktura f;
    f.number = KLString(number);
    f.issueDate = KLString(issued);
    f.saleDate = KLString(issued);
    FillSampleSeller(f.seller);
    f.buyer.name = KLString(buyer);
    f.buyer.idNumber = KLString("9510000009");
    for (const auto& [price, rate] : lines)
        f.lines[f.lineCount++] = NewLine("Towar", price, "szt.", rate, "1", "0");
    ASSERT_TRUE(f.SaveSelf());
}

class ZestawienieWndTest : public ::testing::Test {
protected:
    ZestawienieWnd* Open() {
        if (!harness::Click(harness::FindView(program.Launcher(), "zestawienie")))
            return nullptr;
        harness::WaitIdle();
        return dynamic_cast<ZestawienieWnd*>(harness::FindWindow(kTitle));
    }

    static bool SetField(BWindow* window, BTextControl* field, const std::string& text) {
        if (!harness::Click(field) || !harness::PressKey(window, harness::key::End))
            return false;
        for (size_t i = harness::Text(field).size(); i > 0; --i)
            harness::PressKey(window, harness::key::BackSpace);
        return harness::TypeKeys(window, text) && harness::WaitIdle();
    }

    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

TEST_F(ZestawienieWndTest, OpensOnThePreviousMonthAndListsTheChosenOne) {
    SaveInvoice("00001/2026", "02.11.2026", "Hurtownia Pod Lipą", {{"100", "23"}, {"10", "8"}});
    SaveInvoice("00002/2026", "30.11.2026", "Jan Nowak", {{"50", "23"}});
    SaveInvoice("00003/2026", "01.12.2026", "Grudniowy", {{"1", "23"}});
    WriteFile(".kalmeno/archiwum/fvat_00004_2026.fvt", "uszkodzony");

    ZestawienieWnd* wnd = Open();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(harness::Text(wnd->okres), Okres::PoprzedniMiesiac(std::time(nullptr)).Zapis());

    ASSERT_TRUE(SetField(wnd, wnd->okres, "2026-11"));
    ASSERT_TRUE(harness::Enter(wnd));
    ASSERT_TRUE(harness::WaitIdle());
    const std::vector<std::string> rows = harness::ListTexts(wnd->lista);
    const std::vector<std::string> expected = {
        "00001/2026\t02.11.2026\t02.11.2026\tHurtownia Pod "
        "Lipą\t9510000009\t\t23%\t100,00\t23,00\t123,00",
        "\t\t\t\t\t\t8%\t10,00\t0,80\t10,80",
        "00002/2026\t30.11.2026\t30.11.2026\tJan Nowak\t9510000009\t\t23%\t50,00\t11,50\t61,50",
        "fvat_00004_2026.fvt\t\t\t\t\tplik uszkodzony (fvat_00004_2026.fvt), poza sumami",
        "Razem\t\t\t\t\t\t23%\t150,00\t34,50\t184,50",
        "Razem\t\t\t\t\t\t8%\t10,00\t0,80\t10,80",
        "Razem ogółem\t\t\t\t\t\t\t160,00\t35,30\t195,30",
    };
    EXPECT_EQ(rows, expected);

    // By sale date, December's invoice alone.
    ASSERT_TRUE(SetField(wnd, wnd->okres, "2026-12"));
    ASSERT_TRUE(harness::Click(wnd->wedlugSprzedazy));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::ListTexts(wnd->lista).front().substr(0, 11), "00003/2026\t");
    EXPECT_TRUE(wnd->zestawienie.wedlugDatySprzedazy);
}

TEST_F(ZestawienieWndTest, APeriodThatCannotBeReadIsToldAndTheListStays) {
    SaveInvoice("00001/2026", "02.11.2026", "Nabywca", {{"100", "23"}});
    ZestawienieWnd* wnd = Open();
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(SetField(wnd, wnd->okres, "2026-11"));
    ASSERT_TRUE(harness::Click(harness::FindView(wnd, "pokaz")));
    ASSERT_TRUE(harness::WaitIdle());
    const std::vector<std::string> before = harness::ListTexts(wnd->lista);
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(SetField(wnd, wnd->okres, "listopad"));
    ASSERT_TRUE(harness::Click(harness::FindView(wnd, "pokaz")));
    ASSERT_TRUE(harness::WaitIdle());
    BWindow* alert = harness::FindWindow("Zestawienie sprzedaży", 1);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(harness::AlertText(alert).find("Nie rozumiem okresu"), std::string::npos);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::ListTexts(wnd->lista), before);
}

TEST_F(ZestawienieWndTest, TheCsvGoesWhereTheUserSaysAndAnExistingFileIsReplacedOnlyWhenAsked) {
    SaveInvoice("00001/2026", "02.11.2026", "Nabywca", {{"100", "23"}});
    ZestawienieWnd* wnd = Open();
    ASSERT_NE(wnd, nullptr);
    ASSERT_TRUE(SetField(wnd, wnd->okres, "2026-11"));
    ASSERT_TRUE(harness::Enter(wnd));
    ASSERT_TRUE(harness::WaitIdle());
    const std::string path = directory.path + "/listopad.csv";

    auto exportTo = [&](const char* answer) {
        ASSERT_TRUE(harness::Click(harness::FindView(wnd, "csv")));
        ASSERT_TRUE(harness::WaitIdle());
        BWindow* dialog = harness::FindWindow("Eksport zestawienia");
        ASSERT_NE(dialog, nullptr);
        auto* field = harness::Find<BTextControl>(dialog, "plik");
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(SetField(dialog, field, path));
        ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
        ASSERT_TRUE(harness::WaitIdle());
        if (answer) {
            BWindow* question = harness::FindWindow("Zastąpić?");
            ASSERT_NE(question, nullptr);
            EXPECT_NE(harness::AlertText(question).find("już istnieje.\nZastąpić?"),
                      std::string::npos);
            ASSERT_TRUE(harness::PressButton(question, answer));
            ASSERT_TRUE(harness::WaitIdle());
        }
    };
    exportTo(nullptr);
    const std::string first = ReadFile(path);
    EXPECT_NE(
        first.find(
            "faktura;00001/2026;02.11.2026;02.11.2026;Nabywca;9510000009;;23;100,00;23,00;123,00;"),
        std::string::npos);

    WriteFile(path, "moje notatki");
    exportTo("Anuluj");
    EXPECT_EQ(ReadFile(path), "moje notatki") << "kept when the user says no";
    exportTo("Zastąp");
    EXPECT_EQ(ReadFile(path), first);
}

} // namespace

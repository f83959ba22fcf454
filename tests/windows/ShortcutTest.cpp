// The keyboard shortcuts of the running program, pressed through the toolkit's key path: Ctrl+N,
// Ctrl+S, Ctrl+P and Ctrl+W in the invoice window run exactly their menu items' commands (the
// field being typed in counts), Ctrl+F goes to the search field of the archive window and of a
// store browser, and Escape closes a dialog as its close box does.
#include "tests/windows/KalmenoRun.h"

#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "platform/BTextControl.h"
#include "windows/ArchiwumDlg.h"
#include "windows/DataBaseWindow.h"

namespace {

int CountTitled(const std::string& title) {
    int n = 0;
    while (harness::FindWindow(title, n))
        ++n;
    return n;
}

bool Ctrl(BWindow* window, char letter) {
    return harness::PressKey(window, letter, harness::key::CtrlState) && harness::WaitIdle();
}

class ShortcutTest : public ::testing::Test {
protected:
    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

TEST_F(ShortcutTest, TheInvoiceWindowsShortcutsRunItsMenuCommands) {
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "nowafaktura")));
    ASSERT_TRUE(harness::WaitIdle());
    auto* invoice = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura"));
    ASSERT_NE(invoice, nullptr);

    // Ctrl+N: one more invoice window, as "Nowa faktura".
    ASSERT_TRUE(Ctrl(invoice, 'n'));
    EXPECT_EQ(CountTitled("Faktura"), 2);
    auto* second = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", 1));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(harness::CloseBox(second));
    ASSERT_TRUE(harness::WaitIdle());

    // Ctrl+S with a buyer typed and not confirmed: saved, the buyer in the file.
    auto* buyer = harness::Find<BTextControl>(invoice, "Nabywca_Nazwa");
    ASSERT_NE(buyer, nullptr);
    ASSERT_TRUE(harness::Type(buyer, "Kupiec z klawiatury"));
    ASSERT_TRUE(Ctrl(invoice, 's'));
    std::string saved;
    for (const auto& entry : std::filesystem::directory_iterator(".kalmeno/archiwum"))
        saved = ReadFile(entry.path().string());
    EXPECT_NE(saved.find("Kupiec z klawiatury"), std::string::npos);

    // Ctrl+P: the print of the original begins with the page set-up of the run.
    ASSERT_TRUE(Ctrl(invoice, 'p'));
    BWindow* setup = harness::FindWindow("Ustawienia strony");
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(harness::PressButton(setup, "Anuluj"));
    ASSERT_TRUE(harness::WaitIdle());

    // Ctrl+W: closed, as "Zamknij" (saved, so nothing is asked).
    ASSERT_TRUE(Ctrl(invoice, 'w'));
    EXPECT_EQ(CountTitled("Faktura"), 0);
}

TEST_F(ShortcutTest, CtrlFGoesToTheSearchFieldAndEscapeClosesADialog) {
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "archiwum")));
    ASSERT_TRUE(harness::WaitIdle());
    auto* archive = dynamic_cast<ArchiwumDlg*>(harness::FindWindow("Archiwum faktur VAT"));
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(harness::Click(harness::FindView(archive, "lista")));
    ASSERT_TRUE(Ctrl(archive, 'f'));
    EXPECT_EQ(harness::Focus(archive), archive->szukaj);

    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "towary")));
    ASSERT_TRUE(harness::WaitIdle());
    auto* browser = dynamic_cast<DataBaseWindow*>(harness::FindWindow("Towary/Usługi"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::Click(harness::FindView(browser, "lista")));
    ASSERT_TRUE(Ctrl(browser, 'f'));
    EXPECT_EQ(harness::Focus(browser), browser->searchField);

    // "Dodaj" opens the goods dialog; Escape closes it as its close box does (the new entry,
    // in the store from the start, stays).
    ASSERT_TRUE(harness::Click(harness::FindView(browser, "Add")));
    ASSERT_TRUE(harness::WaitIdle());
    BWindow* dialog = harness::FindWindow("Edycja Towaru / usługi");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness::PressKey(dialog, harness::key::Escape));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindWindow("Edycja Towaru / usługi"), nullptr);
}

} // namespace

// The invoice window: its menus, the commands it turns into calls, the current invoice window
// of the registry, and the About box.

#include "tests/editor/EditorRun.h"

#include "platform/BAlert.h"
#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "windows/AboutWnd.h"

#include <map>

namespace {

class FakturaWndTest : public EditorTest {};

// The empty menu name asks for the titles on the bar itself; the table then gives each menu's
// labels in order. Commands are looked up on the bar by label alone, so a label has to stay unique
// across the menus for the lookup to hit the item meant.
TEST_F(FakturaWndTest, FourMenusWithTheirItemsAndCommandsInOrder) {
    Start();
    FakturaWnd* window = NewInvoice();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(harness::MenuLabels(window, ""),
              (std::vector<std::string>{"Plik", "Drukuj", "Opcje", "Pomoc"}));
    const struct {
        const char* menu;
        std::vector<std::pair<std::string, uint32>> items;
    } menus[] = {
        {"Plik",
         {{"Nowa faktura", MSG_NEW_INVOICE},
          {"Zapisz", MSG_SAVE},
          {"Zamknij", MSG_CLOSE_WINDOW},
          {"Eksport do KSeF (XML)…", MSG_KSEF_EXPORT},
          {"Wyślij do KSeF", MSG_KSEF_SEND}}},
        {"Drukuj",
         {{"Oryginał", MSG_PRINT_ORIGINAL},
          {"Kopia", MSG_PRINT_COPY},
          {"Duplikat", MSG_PRINT_DUPLICATE},
          {"Tylko zapisz", MSG_SAVE}}},
        {"Opcje",
         {{"Zachowaj jako wzór", MSG_SAVE_AS_PATTERN},
          {"Odblokuj do edycji", MSG_UNLOCK},
          {"Ustawienia KSeF…", MSG_KSEF_SETTINGS}}},
        {"Pomoc", {{"O programie", MSG_ABOUT}, {"Jak korzystać z programu", MSG_SHOW_POMOC}}},
    };
    auto* bar = harness::Find<BMenuBar>(window, "MenuBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Frame(), BRect(0, 0, 700, 18));
    for (const auto& m : menus) {
        std::vector<std::string> labels;
        for (const auto& item : m.items)
            labels.push_back(item.first);
        EXPECT_EQ(harness::MenuLabels(window, m.menu), labels) << m.menu;
        for (const auto& [label, command] : m.items) {
            BMenuItem* item = bar->FindItem(label.c_str());
            ASSERT_NE(item, nullptr) << label;
            EXPECT_EQ(item->Command(), command) << label;
            // The shortcuts every Polish desktop user knows, with Ctrl.
            const std::map<std::string, char> shortcuts = {
                {"Nowa faktura", 'N'}, {"Zapisz", 'S'}, {"Zamknij", 'W'}, {"Oryginał", 'P'}};
            const auto shortcut = shortcuts.find(label);
            // Items missing from the map must have no shortcut: "Tylko zapisz" sends the same
            // MSG_SAVE as "Zapisz" but is expected to give 0, not 'S'.
            EXPECT_EQ(item->Shortcut(), shortcut == shortcuts.end() ? 0 : shortcut->second)
                << label;
            EXPECT_TRUE(item->IsEnabled()) << label;
        }
    }
    auto* scroll = harness::Find<BScrollView>(window, "sv");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->Target(), window->form);
    EXPECT_NE(scroll->ScrollBar(B_HORIZONTAL), nullptr);
    EXPECT_NE(scroll->ScrollBar(B_VERTICAL), nullptr);
}

TEST_F(FakturaWndTest, NowaFakturaFromTheLauncherAndTheMenuOpensFurtherWindowsAtOneFrame) {
    Start();
    FakturaWnd* first = NewInvoice();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(harness::PickMenuItem(first, {"Plik", "Nowa faktura"}));
    harness::WaitIdle();
    std::vector<FakturaWnd*> windows = InvoiceWindows();
    ASSERT_EQ(windows.size(), 2u);
    for (FakturaWnd* window : windows) {
        EXPECT_EQ(window->Frame(), BRect(180, 60, 880, 500));
        EXPECT_EQ(window->Title(), "Faktura");
        EXPECT_FALSE(window->IsHidden());
    }
    // The first invoice was not saved here, yet the second window already shows number 2.
    EXPECT_EQ(harness::Text(windows[1]->form->fakturaNr), NumberText(2));
}

// Goods go to the invoice window activated last; one that closed is forgotten at once,
// whichever way it closed.
TEST_F(FakturaWndTest, TheLastActivatedWindowIsCurrentUntilItClosesByAnyPath) {
    std::filesystem::create_directories(".kalmeno");
    // Written before Start so that it is on disk whenever the program reads it; the single record
    // is the one that "nr" 0 names below.
    WriteFile(".kalmeno/towary.dat",
              StoreFile("DB_T", {GoodsRecord("Papier A4", "12,50", "szt.", "22")}));
    Start();
    FakturaWnd* a = NewInvoice();
    FakturaWnd* b = NewInvoice();
    ASSERT_TRUE(harness::Activate(a));
    ASSERT_TRUE(harness::Activate(b));
    // Activation is handled on other threads, so the registry is read only after they settle.
    harness::WaitIdle();
    EXPECT_EQ(App()->GetCurrentFaktura(), b);
    ASSERT_TRUE(harness::Activate(program->Launcher()));
    harness::WaitIdle();
    EXPECT_EQ(App()->GetCurrentFaktura(), b) << "another kind of window changes nothing";

    BMessage goods(MSG_ADD_GOODS);
    goods.AddInt32("nr", 0);
    // True means that a current window was there to post to; the line must appear in B alone.
    EXPECT_TRUE(App()->PostToCurrentFaktura(&goods));
    harness::WaitIdle();
    EXPECT_EQ(b->form->invoice.lineCount, 1);
    EXPECT_EQ(a->form->invoice.lineCount, 0);

    // Codes the invoice window does not handle do nothing, not even those of other windows.
    for (uint32 code : {4u, 10u, 18u, 23u, 44u, 50u, 53u, 999u, 2000u})
        Post(b, code);
    // Still two windows and one line: none of the codes opened, closed or changed anything that is
    // counted here.
    EXPECT_EQ(InvoiceWindows().size(), 2u);
    EXPECT_EQ(b->form->invoice.lineCount, 1);

    // B holds a line not saved: closing asks, and the change is given up.
    ASSERT_TRUE(harness::PickMenuItem(b, {"Plik", "Zamknij"}));
    harness::WaitIdle();
    ASSERT_TRUE(harness::PressButton(harness::FindAlert("Kalmeno"), "Nie zapisuj"));
    harness::WaitIdle();
    EXPECT_EQ(InvoiceWindows(), std::vector<FakturaWnd*>{a});
    EXPECT_EQ(App()->GetCurrentFaktura(), nullptr) << "A is open but was not activated again";
    // With no current window the post reports false, and the goods do not fall to A although it is
    // open.
    EXPECT_FALSE(App()->PostToCurrentFaktura(&goods));

    ASSERT_TRUE(harness::Activate(a));
    harness::WaitIdle();
    EXPECT_EQ(App()->GetCurrentFaktura(), a);
    // A has no lines, so its close box is expected to close it without the question B asked; an
    // alert left open here would keep the window in the list.
    ASSERT_TRUE(harness::CloseBox(a));
    harness::WaitIdle();
    EXPECT_TRUE(InvoiceWindows().empty());
    EXPECT_EQ(App()->GetCurrentFaktura(), nullptr);

    FakturaWnd* c = NewInvoice();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(App()->GetCurrentFaktura(), c) << "a shown window is activated";
    // This path posts a quit that skips the save question, so the registry has to be cleared here
    // as well as on the two paths above.
    harness::CloseAllWindows();
    EXPECT_EQ(App()->GetCurrentFaktura(), nullptr) << "closed without being asked";
}

// Two picks must leave two windows open together, not bring the first one forward again.
TEST_F(FakturaWndTest, EachOProgramieOpensAnotherAboutWindow) {
    Start();
    FakturaWnd* window = NewInvoice();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(harness::Activate(window));
        ASSERT_TRUE(harness::PickMenuItem(window, {"Pomoc", "O programie"}));
        harness::WaitIdle();
    }
    for (int i = 0; i < 2; ++i) {
        // The index counts only windows with this title, so 0 and 1 must be found as two separate
        // windows.
        auto* about = dynamic_cast<AboutWnd*>(harness::FindWindow("O programie", i));
        ASSERT_NE(about, nullptr) << i;
        EXPECT_EQ(about->Frame(), BRect(100, 100, 300, 200));
    }
}

} // namespace

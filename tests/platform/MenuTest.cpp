#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <functional>
#include <future>

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        ASSERT_NO_FATAL_FAILURE(Open());
    }

    // An invoice-like window with its menu bar, shown.
    void Open() {
        log = std::make_shared<WindowLog>();
        window =
            new RecordingWindow(BRect(180, 60, 880, 500), "Faktura", log, 0, B_DOCUMENT_WINDOW);
        BRect frame = window->Bounds();
        frame.bottom = 18;
        bar = new BMenuBar(frame, "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW,
                           true);
        auto* file = new BMenu("Plik", B_ITEMS_IN_COLUMN);
        file->AddItem(new BMenuItem("Nowa faktura", new BMessage(11)));
        file->AddItem(new BMenuItem("Zapisz", new BMessage(51), 'S'));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Zamknij", new BMessage(12)));
        auto* print = new BMenu("Drukuj", B_ITEMS_IN_COLUMN);
        print->AddItem(new BMenuItem("Oryginał", new BMessage(13)));
        auto* more = new BMenu("Więcej");
        more->AddItem(new BMenuItem("Kopia & duplikat", new BMessage(14)));
        print->AddItem(more);
        bar->AddItem(file);
        bar->AddItem(print);
        window->AddChild(bar);
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    std::shared_ptr<WindowLog> log;
    RecordingWindow* window = nullptr;
    BMenuBar* bar = nullptr;
};

TEST_F(MenuTest, ChoosingAnItemSendsItsMessageToTheWindow) {
    ASSERT_TRUE(harness::PickMenuItem(window, {"Drukuj", "Oryginał"}));
    ASSERT_TRUE(harness::PickMenuItem(window, {"Drukuj", "Więcej", "Kopia & duplikat"}));
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zamknij"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Whats(), (std::vector<uint32>{13, 14, 12}));
    EXPECT_EQ(harness::MenuLabels(window, ""), (std::vector<std::string>{"Plik", "Drukuj"}));
    EXPECT_EQ(harness::MenuLabels(window, "Plik"),
              (std::vector<std::string>{"Nowa faktura", "Zapisz", "", "Zamknij"}));
    EXPECT_FALSE(harness::PickMenuItem(window, {"Plik", "Brak"}));
}

TEST_F(MenuTest, DisabledItemsCannotBeChosen) {
    BMenuItem* item = bar->FindItem("Nowa faktura");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bar->FindItem(uint32(51)), bar->FindItem("Zapisz"));
    item->SetEnabled(false);
    EXPECT_FALSE(harness::PickMenuItem(window, {"Plik", "Nowa faktura"}));
    item->SetEnabled(true);
    EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Nowa faktura"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Whats(), std::vector<uint32>{11});
}

TEST_F(MenuTest, ShortcutWorksWithControl) {
    ASSERT_TRUE(harness::PressKey(window, 's', harness::key::CtrlState));
    ASSERT_TRUE(harness::PressKey(window, 's'));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Whats(), std::vector<uint32>{51});
}

// A menu that is open runs its own event loop inside the click on the toolkit thread. The
// click comes from a timeout of the application's loop, as one from X would (outside any
// toolkit request, so the menu's loop serves the windows' requests meanwhile).
struct OpenMenu {
    BWindow* window = nullptr;
    std::promise<bool> open;   // set from inside the menu's loop
    std::promise<void> closed; // set once the click, and with it the menu's loop, returned
};

void ClickFileMenuFromTheLoop(OpenMenu* menu) {
    harness::OnToolkit([menu] {
        Fl::add_timeout(
            0.0,
            [](void* data) {
                auto* m = static_cast<OpenMenu*>(data);
                Fl::add_timeout(
                    0.0,
                    [](void* inMenu) {
                        static_cast<OpenMenu*>(inMenu)->open.set_value(Fl::grab() != nullptr);
                    },
                    m);
                harness::ClickAt(m->window, BPoint(15, 9));
                m->closed.set_value();
            },
            menu);
    });
}

// The program closes a window while the user has its menu open: the menu goes with the
// window, nothing of the window is touched afterwards, and the application goes on.
TEST_F(MenuTest, AWindowClosedWhileItsMenuIsOpenTakesTheMenuWithIt) {
    const std::vector<std::pair<const char*, std::function<void(BWindow*)>>> closings = {
        {"Quit() from another thread", [](BWindow* w) { w->Quit(); }},
        {"a quit request it agrees to", [](BWindow* w) { w->PostMessage(B_QUIT_REQUESTED); }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        if (window == nullptr) {
            ASSERT_NO_FATAL_FAILURE(Open());
        }
        OpenMenu menu;
        menu.window = window;
        std::future<bool> open = menu.open.get_future();
        std::future<void> closed = menu.closed.get_future();
        ClickFileMenuFromTheLoop(&menu);
        ASSERT_TRUE(open.get()) << "the menu did not open";
        close(window);
        closed.wait();
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_TRUE(log->Destroyed());
        EXPECT_EQ(harness::FindWindow("Faktura"), nullptr);
        EXPECT_TRUE(log->Whats().empty()) << "no item was chosen";
        harness::OnToolkit([] { EXPECT_EQ(Fl::grab(), nullptr) << "the menu stayed open"; });
        window = nullptr;
        bar = nullptr;
    }
    // Menus of a window opened afterwards work as before.
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zamknij"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Whats(), std::vector<uint32>{12});
}

} // namespace

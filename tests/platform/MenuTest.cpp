#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"

#include <gtest/gtest.h>

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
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

} // namespace

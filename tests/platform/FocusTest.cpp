#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BBox.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include <gtest/gtest.h>

namespace {

// Tab and Shift+Tab go through the navigable controls in the order they were added,
// through boxes, skipping disabled and non-navigable ones, and wrap around.
TEST(FocusTest, TabFollowsTheOrderOfAddingAndSkipsWhatCannotTakeTheFocus) {
    harness::StartApplication();
    auto* window =
        new RecordingWindow(BRect(100, 100, 500, 400), "Kolejnosc", std::make_shared<WindowLog>());
    auto* background =
        new BView(BRect(0, 0, 400, 300), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(background);
    // Added in an order that differs from their positions on screen.
    auto* second = new BTextControl(BRect(5, 100, 200, 120), "drugi", "B", "", nullptr);
    auto* first = new BTextControl(BRect(5, 5, 200, 25), "pierwszy", "A", "", nullptr);
    background->AddChild(second);
    background->AddChild(first);
    auto* box = new BBox(BRect(210, 5, 390, 100), "box");
    auto* inBox = new BTextControl(BRect(5, 20, 170, 40), "w_ramce", "C", "", nullptr);
    box->AddChild(inBox);
    background->AddChild(box);
    auto* disabled = new BTextControl(BRect(5, 130, 200, 150), "wylaczony", "D", "", nullptr);
    disabled->SetEnabled(false);
    background->AddChild(disabled);
    auto* notNavigable = new BTextControl(BRect(5, 155, 200, 175), "poza", "E", "", nullptr,
                                          B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    background->AddChild(notNavigable);
    auto* button = new BButton(BRect(5, 180, 100, 200), "przycisk", "OK", nullptr);
    background->AddChild(button);
    auto* check = new BCheckBox(BRect(110, 180, 300, 200), "wybor", "Tak", nullptr);
    background->AddChild(check);
    auto* list = new BListView(BRect(210, 110, 380, 280), "lista");
    background->AddChild(
        new BScrollView("scroll_list", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true));
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), nullptr) << "nothing has the focus at first";

    const std::vector<BView*> order = {second, first, inBox, button, check, list};
    for (size_t i = 0; i < order.size() * 2; ++i) {
        ASSERT_TRUE(harness::Tab(window));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::Focus(window), order[i % order.size()]) << "Tab " << i;
    }
    for (size_t i = 1; i <= order.size(); ++i) {
        ASSERT_TRUE(harness::Tab(window, true));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::Focus(window), order[(order.size() * 2 - 1 - i) % order.size()])
            << "Shift+Tab " << i;
    }
    harness::CloseAllWindows();
}

TEST(FocusTest, AWindowGivesTheFocusBackWhereItWasWhenActivatedAgain) {
    harness::StartApplication();
    auto* a = new RecordingWindow(BRect(100, 100, 300, 200), "A", std::make_shared<WindowLog>());
    auto* fieldA = new BTextControl(BRect(5, 5, 190, 25), "a", "A", "", nullptr);
    a->AddChild(fieldA);
    auto* b = new RecordingWindow(BRect(400, 100, 600, 200), "B", std::make_shared<WindowLog>());
    auto* fieldB = new BTextControl(BRect(5, 5, 190, 25), "b", "B", "", nullptr);
    b->AddChild(fieldB);
    a->Show();
    b->Show();
    ASSERT_TRUE(harness::Type(fieldA, "x"));
    ASSERT_TRUE(harness::Type(fieldB, "y"));
    ASSERT_TRUE(harness::Activate(a));
    ASSERT_TRUE(harness::TypeKeys(a, "z"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(fieldA), "xz");
    EXPECT_EQ(harness::Text(fieldB), "y");
    EXPECT_TRUE(harness::IsActive(a));
    harness::CloseAllWindows();
}

} // namespace

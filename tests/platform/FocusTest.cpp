#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BBox.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include "platform/Toolkit.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <functional>
#include <future>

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

// Toolkit requests are served either right after the event loop woke for them or, when the
// toolkit thread was busy as they came, from the loop's check at its next turn; from there,
// a nested Fl::check does not serve again. Types the text in a request served the second
// way: a zero timeout (run before the checks) queues it.
std::function<void()> gQueuedFromTimeout;
void TypeServedFromTheLoopsCheck(BTextControl* field, const std::string& text) {
    std::promise<void> typed;
    harness::OnToolkit([&] {
        gQueuedFromTimeout = [&] {
            EXPECT_TRUE(harness::Type(field, text));
            typed.set_value();
        };
        Fl::add_timeout(0.0, [](void*) { platform::PostToToolkit(std::move(gQueuedFromTimeout)); });
    });
    typed.get_future().wait();
}

// Clicking into the field of a window never typed into activates that window; X then reports
// the focus leaving the old window and entering the new one, which FLTK handles only at the
// next key (each key first takes what X has sent). The first keys must still reach the field,
// whichever window was active, whether the field was ever focused before, and however the
// request that types was served.
TEST(FocusTest, KeysTypedRightAfterAClickIntoAnInactiveWindowReachTheField) {
    harness::StartApplication();
    for (bool fromCheck : {false, true}) {
        SCOPED_TRACE(fromCheck ? "served from the loop's check" : "served at once");
        std::vector<RecordingWindow*> windows;
        std::vector<BTextControl*> fields;
        for (int i = 0; i < 3; ++i) {
            const std::string title = "Okno " + std::to_string(i);
            auto* window = new RecordingWindow(BRect(50 + 260 * i, 100, 290 + 260 * i, 200),
                                               title.c_str(), std::make_shared<WindowLog>());
            auto* field = new BTextControl(BRect(5, 5, 230, 25), "pole", "Pole", "", nullptr);
            window->AddChild(field);
            window->Show();
            windows.push_back(window);
            fields.push_back(field);
        }
        ASSERT_TRUE(harness::WaitIdle());
        std::vector<std::string> expected(3);
        // From each window into each other one, the first time and again.
        for (int i : {0, 1, 2, 0, 2, 1, 0}) {
            if (fromCheck)
                TypeServedFromTheLoopsCheck(fields[size_t(i)], "ąb");
            else
                ASSERT_TRUE(harness::Type(fields[size_t(i)], "ąb"));
            expected[size_t(i)] += "ąb";
            ASSERT_TRUE(harness::WaitIdle());
            EXPECT_EQ(harness::Text(fields[size_t(i)]), expected[size_t(i)]) << "window " << i;
            EXPECT_TRUE(harness::IsActive(windows[size_t(i)]));
        }
        harness::CloseAllWindows();
    }
}

} // namespace

/*
 * Checks how views move and grow when their window or parent changes size, and how they report it.
 * A resize goes from the window to a background that follows all sides and from there to its
 * children, each by its own resizing mode. Results are compared as BRect frames, whose width is
 * right minus left, one less than the pixels covered, and in places as the positions of the FLTK
 * widgets. Views are added before the window is shown, and frames are read after WaitIdle.
 */
#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BView.h"

#include <FL/Fl_Group.H>

#include <gtest/gtest.h>

#include <random>

namespace {

// A view that notes its FrameResized calls.
class SizeNotingView : public BView {
public:
    SizeNotingView(BRect frame, uint32 mode, uint32 flags)
        : BView(frame, "notujacy", mode, flags) {}
    // Called on the window's thread while the test reads from its own, so both lists are filled
    // under the mutex.
    void FrameResized(float width, float height) override {
        std::lock_guard<std::mutex> lock(mutex);
        sizes.emplace_back(width, height);
        threads.push_back(std::this_thread::get_id());
    }

    // Returns a copy, so the caller can look through it after the lock is released.
    std::vector<std::pair<float, float>> Sizes() {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes;
    }

    std::mutex mutex;
    std::vector<std::pair<float, float>> sizes;
    std::vector<std::thread::id> threads;
};

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        // From 100 to 299 is 200 pixels each way, the size that the expected frames and the return
        // to the start are worked out from.
        window =
            new RecordingWindow(BRect(100, 100, 299, 299), "Uklad", std::make_shared<WindowLog>());
        background = new BView(BRect(0, 0, 199, 199), "widoczek", B_FOLLOW_ALL_SIDES, 0);
        window->AddChild(background);
    }
    void TearDown() override { harness::CloseAllWindows(); }

    RecordingWindow* window = nullptr;
    BView* background = nullptr;
};

TEST_F(LayoutTest, ChildrenFollowTheEdgesTheirResizingModeNames) {
    struct Case {
        uint32 mode;
        BRect expected;
    };
    // The window grows from 200 by 200 to 300 by 250, so right edges move by 100 and bottom edges
    // by 50. A view following one side moves, one following both opposite sides stretches, and a
    // centred one moves by half, 50 and 25: from (10, 10) to (60, 35).
    const std::vector<Case> cases = {
        {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 50, 30)},
        {B_FOLLOW_NONE, BRect(10, 10, 50, 30)},
        {B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(110, 10, 150, 30)},
        {B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 150, 30)},
        {B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 60, 50, 80)},
        {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(110, 60, 150, 80)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 50, 80)},
        {B_FOLLOW_ALL_SIDES, BRect(10, 10, 150, 80)},
        {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(60, 35, 100, 55)},
    };
    std::vector<BView*> children;
    for (const Case& c : cases) {
        children.push_back(new BView(BRect(10, 10, 50, 30), "dziecko", c.mode, 0));
        background->AddChild(children.back());
    }
    window->Show();
    ASSERT_TRUE(harness::ResizeByUser(window, 300, 250));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(background->Frame(), BRect(0, 0, 299, 249));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(children[i]->Frame(), cases[i].expected) << "mode " << cases[i].mode;
}

TEST_F(LayoutTest, ManyResizesLeaveNoDrift) {
    auto* right = new BView(BRect(7, 13, 61, 29), "prawy", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
    auto* centre =
        new BView(BRect(33, 41, 77, 60), "srodek", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, 0);
    auto* all = new BView(BRect(5, 5, 190, 190), "caly", B_FOLLOW_ALL_SIDES, 0);
    auto* inner = new BView(BRect(3, 3, 20, 20), "wewn", B_FOLLOW_RIGHT | B_FOLLOW_TOP, 0);
    // Nested in a view that itself changes size, so an error in the parent's layout would show
    // here as well.
    all->AddChild(inner);
    for (BView* v : {right, centre, all})
        background->AddChild(v);
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());
    std::vector<BView*> views = {right, centre, all, inner};
    std::vector<BRect> before;
    std::vector<int> pixelsBefore;
    for (BView* v : views)
        before.push_back(v->Frame());
    harness::OnToolkit([&] {
        // Packs both coordinates into one number, x 7 and y 13 giving 70013; this is unambiguous
        // while y stays between 0 and 9999.
        for (BView* v : views)
            pixelsBefore.push_back(v->NativeWidget()->x() * 10000 + v->NativeWidget()->y());
    });
    // The fixed seed repeats the same sizes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // The range goes below the starting 200 as well as far above it, so views are also squeezed
    // and pushed past the left and top edges before they come back.
    std::uniform_int_distribution<int> size(120, 900);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(harness::ResizeByUser(window, size(random), size(random)));
    // Back at the starting size, frames must match exactly: a rounding error kept from even one of
    // the 300 steps would show.
    ASSERT_TRUE(harness::ResizeByUser(window, 200, 200));
    ASSERT_TRUE(harness::WaitIdle());
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->Frame(), before[i]) << views[i]->Name();
    harness::OnToolkit([&] {
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->NativeWidget()->x() * 10000 + views[i]->NativeWidget()->y(),
                      pixelsBefore[i]);
    });
}

TEST_F(LayoutTest, FrameResizedRunsOnTheWindowThreadForViewsThatAskForIt) {
    // The two views differ only in B_FRAME_EVENTS, so the flag alone decides which one hears of
    // the resize.
    auto* asking = new SizeNotingView(BRect(0, 0, 199, 199), B_FOLLOW_ALL_SIDES, B_FRAME_EVENTS);
    auto* silent = new SizeNotingView(BRect(0, 0, 199, 199), B_FOLLOW_ALL_SIDES, 0);
    background->AddChild(asking);
    background->AddChild(silent);
    window->Show();
    ASSERT_TRUE(harness::ResizeByUser(window, 400, 300));
    ASSERT_TRUE(harness::WaitIdle());
    // Exactly one call: showing the window reports nothing, and one resize reports once.
    ASSERT_EQ(asking->Sizes().size(), 1u);
    EXPECT_EQ(asking->Sizes()[0], (std::pair<float, float>(399, 299)));
    {
        // Sizes does not cover the thread list, so the lock is taken here. The block ends before
        // Sizes is called again, because std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(asking->mutex);
        EXPECT_NE(asking->threads[0], std::this_thread::get_id());
    }
    EXPECT_TRUE(silent->Sizes().empty());
    // The view's own ResizeTo reports too.
    asking->ResizeTo(100, 50);
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(asking->Sizes().size(), 2u);
    EXPECT_EQ(asking->Sizes()[1], (std::pair<float, float>(100, 50)));
}

TEST_F(LayoutTest, MoveToPlacesChildrenInTheParentsScrolledCoordinates) {
    auto* child = new BView(BRect(0, 0, 20, 20), "dziecko", B_FOLLOW_NONE, 0);
    background->AddChild(child);
    window->Show();
    // At 270 the child lies below the visible part of its parent, which ends at 199.
    child->MoveTo(10, 270);
    // Scrolling moves the parent's bounds to 200 to 399 and leaves the child's frame alone; only
    // the widget moves, to 270 - 200 = 70.
    background->ScrollTo(0, 200);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(child->Frame(), BRect(10, 270, 30, 290));
    EXPECT_EQ(background->Bounds(), BRect(0, 200, 199, 399));
    int y = 0;
    harness::OnToolkit([&] { y = child->NativeWidget()->y(); });
    EXPECT_EQ(y, 70) << "shown 200 pixels higher";
    EXPECT_EQ(child->ConvertToWindow(BPoint(0, 0)), BPoint(10, 70));
}

} // namespace

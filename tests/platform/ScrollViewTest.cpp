#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BButton.h"
#include "platform/BMenuBar.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scrollbar.H>

#include <gtest/gtest.h>

namespace {

constexpr int kRows = 1000;
constexpr float kPitch = 23;

// The invoice form's shape: a page of rows of fields, scrolled by bars the program sets up.
class FormView : public BView {
public:
    explicit FormView(BRect frame)
        : BView(frame, "FakturaView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS) {}
    void FrameResized(float width, float height) override {
        std::lock_guard<std::mutex> lock(mutex);
        sizes.emplace_back(width, height);
    }
    void SetupScrolls(BScrollView* scroll, float width, float height) {
        const float page = 370 + kPitch * kRows;
        scroll->ScrollBar(B_HORIZONTAL)->SetRange(0, std::max(0.0f, 680 - width));
        scroll->ScrollBar(B_HORIZONTAL)->SetSteps(20, width);
        scroll->ScrollBar(B_VERTICAL)->SetRange(0, std::max(0.0f, page - height + 20));
        scroll->ScrollBar(B_VERTICAL)->SetSteps(20, height);
    }

    std::mutex mutex;
    std::vector<std::pair<float, float>> sizes;
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        window = new RecordingWindow(BRect(180, 60, 880, 500), "Faktura",
                                     std::make_shared<WindowLog>(), 0, B_DOCUMENT_WINDOW);
        BRect frame = window->Bounds();
        frame.top = 21;
        frame.right -= 14;
        frame.bottom -= 14;
        form = new FormView(frame);
        for (int k = 0; k < kRows; ++k) {
            auto* row = new BView(BRect(10, 10000, 652, 10023), "TowarRecordView", B_FOLLOW_NONE,
                                  B_WILL_DRAW);
            row->SetViewColor(210, 210, 210);
            for (int c = 0; c < 11; ++c)
                row->AddChild(new BTextControl(BRect(55 * c, 2, 55 * c + 50, 22), "pole", nullptr,
                                               "", new BMessage(2)));
            form->AddChild(row);
            row->MoveTo(10, 270 + kPitch * k);
            rows.push_back(row);
        }
        scroll = new BScrollView("sv", form, B_FOLLOW_ALL_SIDES, 0, true, true, B_FANCY_BORDER);
        window->AddChild(scroll);
        window->AddChild(new BMenuBar(BRect(0, 0, 700, 18), "MenuBar"));
        form->SetupScrolls(scroll, form->Bounds().Width(), form->Bounds().Height());
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    int WidgetY(BView* view) {
        int y = 0;
        harness::OnToolkit([&] { y = view->NativeWidget()->y(); });
        return y;
    }

    // The field's entry lies wholly inside the form's box on screen.
    bool EntryOnScreen(BTextControl* field) {
        bool inside = false;
        harness::OnToolkit([&] {
            const Fl_Widget* entry = field->FocusWidget();
            const Fl_Group* box = form->NativeWidget();
            inside = entry->y() >= box->y() && entry->y() + entry->h() <= box->y() + box->h() &&
                     entry->x() >= box->x() && entry->x() + entry->w() <= box->x() + box->w();
        });
        return inside;
    }
    BTextControl* Field(int row, int column) {
        return static_cast<BTextControl*>(rows[size_t(row)]->ChildAt(column));
    }
    // Content rows of a field: its row's top plus 2 to plus 22, inclusive.
    static float FieldTop(int row) { return 270 + kPitch * float(row) + 2; }
    static float FieldBottom(int row) { return 270 + kPitch * float(row) + 22; }
    // The form shows 406 content rows: Bounds().top to Bounds().top + 405.
    static constexpr float kShown = 405;

    RecordingWindow* window = nullptr;
    FormView* form = nullptr;
    BScrollView* scroll = nullptr;
    std::vector<BView*> rows;
};

TEST_F(ScrollViewTest, TheScrollViewFramesItsTargetWithBorderAndBars) {
    EXPECT_EQ(form->Frame(), BRect(2, 2, 688, 407));
    EXPECT_EQ(scroll->Frame(), BRect(-2, 19, 702, 442));
    EXPECT_EQ(scroll->ScrollBar(B_VERTICAL)->Frame(), BRect(689, 2, 702, 407));
    EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL)->Frame(), BRect(2, 408, 688, 421));
    EXPECT_EQ(scroll->Target(), form);
    EXPECT_EQ(form->ScrollBar(B_VERTICAL), scroll->ScrollBar(B_VERTICAL));
    float min, max;
    scroll->ScrollBar(B_HORIZONTAL)->GetRange(&min, &max);
    EXPECT_EQ(max, 0) << "680 wide content fits 686";
    scroll->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
    EXPECT_EQ(max, 370 + kPitch * kRows - 405 + 20);
}

TEST_F(ScrollViewTest, MovingTheBarScrollsTheContentAndRowsKeepTheirContentFrames) {
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    const int topBefore = WidgetY(rows[0]);
    ASSERT_TRUE(harness::DragScrollBar(bar, 22000));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(bar->Value(), 22000);
    EXPECT_EQ(form->Bounds().top, 22000);
    EXPECT_EQ(rows[999]->Frame(), BRect(10, 270 + kPitch * 999, 652, 293 + kPitch * 999));
    EXPECT_EQ(WidgetY(rows[0]), topBefore - 22000);
    EXPECT_EQ(WidgetY(rows[999]), topBefore + int(kPitch) * 999 - 22000);
    // Beyond the range the bar stops at its end.
    ASSERT_TRUE(harness::DragScrollBar(bar, 99999));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(form->Bounds().top, 370 + kPitch * kRows - 405 + 20);
    ASSERT_TRUE(harness::DragScrollBar(bar, 22000));

    // The mouse wheel over the form moves the bar by small steps; SetValue moves the form.
    ASSERT_TRUE(harness::Wheel(form, -2));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(bar->Value(), 22000 - 2 * 3 * 20);
    bar->SetValue(0);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(form->Bounds().top, 0);
    EXPECT_EQ(WidgetY(rows[0]), topBefore);
    // Scrolling the view itself moves the bar.
    form->ScrollTo(0, 460);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(bar->Value(), 460);
}

TEST_F(ScrollViewTest, FieldsInScrolledRowsStillTakeTyping) {
    ASSERT_TRUE(harness::DragScrollBar(scroll->ScrollBar(B_VERTICAL), 23 * 500));
    ASSERT_TRUE(harness::WaitIdle());
    auto* field = static_cast<BTextControl*>(rows[505]->ChildAt(1));
    ASSERT_TRUE(harness::Type(field, "Śruba"));
    ASSERT_TRUE(harness::Enter(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(field), "Śruba");
    EXPECT_EQ(harness::Focus(window), field);
}

// Tab onto a field below the visible part scrolls down just enough to show it whole, through
// the bar (its Value and the form's Bounds agree); Tab within what is shown does not scroll.
TEST_F(ScrollViewTest, TabIntoAFieldBelowTheViewScrollsDownJustEnough) {
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    // Row 504's fields end exactly at the bottom edge; row 505 is wholly out of view.
    const float start = FieldBottom(504) - kShown;
    ASSERT_TRUE(harness::DragScrollBar(bar, start));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(form->Bounds().top, start);
    ASSERT_TRUE(harness::Click(Field(504, 9)));
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(504, 10));
    EXPECT_EQ(bar->Value(), start) << "the next field in the row is already shown";
    EXPECT_EQ(form->Bounds().top, start);
    ASSERT_FALSE(EntryOnScreen(Field(505, 0)));

    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(505, 0));
    EXPECT_EQ(bar->Value(), FieldBottom(505) - kShown);
    EXPECT_EQ(bar->Value(), start + kPitch);
    EXPECT_EQ(form->Bounds().top, bar->Value());
    EXPECT_EQ(form->Bounds().left, 0) << "nothing to scroll sideways: 680 fits";
    EXPECT_TRUE(EntryOnScreen(Field(505, 0)));
    // Typing goes where the user now sees it.
    ASSERT_TRUE(harness::TypeKeys(window, "12"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(Field(505, 0)), "12");

    // Along the row and back nothing moves: every field of row 505 is shown.
    for (int column = 1; column < 11; ++column) {
        ASSERT_TRUE(harness::Tab(window));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::Focus(window), Field(505, column));
        EXPECT_EQ(bar->Value(), start + kPitch) << "column " << column;
    }
    for (int column = 9; column >= 0; --column) {
        ASSERT_TRUE(harness::Tab(window, true));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::Focus(window), Field(505, column));
        EXPECT_EQ(bar->Value(), start + kPitch) << "column " << column;
    }
    EXPECT_EQ(form->Bounds().top, start + kPitch);
}

// Shift+Tab onto a field above the visible part scrolls up until its top edge is shown.
TEST_F(ScrollViewTest, ShiftTabIntoAFieldAboveTheViewScrollsUpJustEnough) {
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    // Row 490's fields start exactly at the top edge; row 489 is wholly out of view.
    const float start = FieldTop(490);
    ASSERT_TRUE(harness::DragScrollBar(bar, start));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::Click(Field(490, 1)));
    ASSERT_TRUE(harness::Tab(window, true));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(490, 0));
    EXPECT_EQ(bar->Value(), start);
    ASSERT_FALSE(EntryOnScreen(Field(489, 10)));

    ASSERT_TRUE(harness::Tab(window, true));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(489, 10));
    EXPECT_EQ(bar->Value(), FieldTop(489));
    EXPECT_EQ(bar->Value(), start - kPitch);
    EXPECT_EQ(form->Bounds().top, bar->Value());
    EXPECT_TRUE(EntryOnScreen(Field(489, 10)));
    // Tab forward again: row 490 is shown whole, so nothing moves.
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(490, 0));
    EXPECT_EQ(bar->Value(), start - kPitch);
    EXPECT_EQ(form->Bounds().top, start - kPitch);
}

// MakeFocus from the program scrolls the same way, by the bar, in either direction; the bar
// stops at its ends; a field already shown causes no scroll.
TEST_F(ScrollViewTest, MakeFocusFromTheProgramScrollsTheFieldIntoView) {
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    Field(2, 3)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(2, 3));
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(form->Bounds().top, 0);

    Field(900, 5)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(900, 5));
    EXPECT_EQ(bar->Value(), FieldBottom(900) - kShown);
    EXPECT_EQ(form->Bounds().top, bar->Value());
    EXPECT_TRUE(EntryOnScreen(Field(900, 5)));

    Field(10, 0)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(bar->Value(), FieldTop(10));
    EXPECT_EQ(form->Bounds().top, bar->Value());
    EXPECT_TRUE(EntryOnScreen(Field(10, 0)));

    // The last row lies within the bar's range (it leaves 20 spare rows below).
    Field(999, 10)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(bar->Value(), FieldBottom(999) - kShown);
    EXPECT_TRUE(EntryOnScreen(Field(999, 10)));
    // Tab wraps around to the first field: up just until its top edge is shown.
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(0, 0));
    EXPECT_EQ(bar->Value(), FieldTop(0));
    EXPECT_EQ(form->Bounds().top, FieldTop(0));
}

// A bar whose range ends before the field would be wholly shown stops at its end; the view
// never scrolls past what the program allows.
TEST_F(ScrollViewTest, FocusScrollingStaysWithinTheBarsRange) {
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    bar->SetRange(0, 1000);
    ASSERT_TRUE(harness::WaitIdle());
    Field(300, 0)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(300, 0));
    EXPECT_EQ(bar->Value(), 1000);
    EXPECT_EQ(form->Bounds().top, 1000);
}

// In a narrow window the horizontal bar moves too, just enough each way, and the vertical one
// stays where it is when the row is shown.
TEST_F(ScrollViewTest, FocusScrollsSidewaysWhenTheFormIsNarrow) {
    ASSERT_TRUE(harness::ResizeByUser(window, 401, 441));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(form->Bounds().Width(), 386);
    form->SetupScrolls(scroll, form->Bounds().Width(), form->Bounds().Height());
    BScrollBar* across = scroll->ScrollBar(B_HORIZONTAL);
    BScrollBar* down = scroll->ScrollBar(B_VERTICAL);
    // Column 7 of a row spans content columns 395 to 445.
    Field(3, 7)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(across->Value(), 445 - 386);
    EXPECT_EQ(form->Bounds().left, across->Value());
    EXPECT_EQ(down->Value(), 0);
    EXPECT_TRUE(EntryOnScreen(Field(3, 7)));
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Focus(window), Field(3, 8));
    EXPECT_EQ(across->Value(), 445 + 55 - 386);
    EXPECT_EQ(form->Bounds().left, across->Value());
    // Back to column 0, which starts at content column 10.
    Field(3, 0)->MakeFocus();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(across->Value(), 10);
    EXPECT_EQ(form->Bounds().left, 10);
    EXPECT_EQ(form->Bounds().top, 0);
}

TEST_F(ScrollViewTest, ResizingTheWindowResizesTheTargetAndReportsIt) {
    ASSERT_TRUE(harness::ResizeByUser(window, 801, 601));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(form->Frame(), BRect(2, 2, 788, 567));
    EXPECT_EQ(scroll->ScrollBar(B_VERTICAL)->Frame(), BRect(789, 2, 802, 567));
    std::lock_guard<std::mutex> lock(form->mutex);
    ASSERT_FALSE(form->sizes.empty());
    EXPECT_EQ(form->sizes.back(), (std::pair<float, float>(786, 565)));
}

// A bar whose target, while it follows the user's drag to 500, sees the user drag again to 900:
// the window applies the second drag after the first instead of setting the bar back to 500.
class DraggedAgainBar : public BScrollBar {
public:
    using BScrollBar::BScrollBar;
    void ValueChanged(float value) override {
        if (value == 500 && !draggedAgain) {
            draggedAgain = true;
            EXPECT_TRUE(harness::DragScrollBar(this, 900));
        }
        BScrollBar::ValueChanged(value);
    }
    bool draggedAgain = false;
};

TEST(ScrollBarTest, AMoveMadeWhileTheTargetFollowsThePreviousOneIsNotLost) {
    harness::StartApplication();
    auto* window = new RecordingWindow(BRect(100, 100, 400, 400), "Pasek",
                                       std::make_shared<WindowLog>(), 0, B_DOCUMENT_WINDOW);
    auto* target = new BView(BRect(0, 0, 280, 300), "tresc", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    auto* bar = new DraggedAgainBar(BRect(285, 0, 299, 300), "pasek", target, 0, 2000, B_VERTICAL);
    window->AddChild(target);
    window->AddChild(bar);
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());

    ASSERT_TRUE(harness::DragScrollBar(bar, 500));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(bar->draggedAgain);
    EXPECT_EQ(bar->Value(), 900);
    EXPECT_EQ(target->Bounds().top, 900) << "the target follows the newer move";
    float shown = 0;
    harness::OnToolkit([&] { shown = float(bar->NativeBar()->value()); });
    EXPECT_EQ(shown, 900);
    harness::CloseAllWindows();
}

} // namespace

#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BButton.h"
#include "platform/BMenuBar.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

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

TEST_F(ScrollViewTest, ResizingTheWindowResizesTheTargetAndReportsIt) {
    ASSERT_TRUE(harness::ResizeByUser(window, 801, 601));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(form->Frame(), BRect(2, 2, 788, 567));
    EXPECT_EQ(scroll->ScrollBar(B_VERTICAL)->Frame(), BRect(789, 2, 802, 567));
    std::lock_guard<std::mutex> lock(form->mutex);
    ASSERT_FALSE(form->sizes.empty());
    EXPECT_EQ(form->sizes.back(), (std::pair<float, float>(786, 565)));
}

} // namespace

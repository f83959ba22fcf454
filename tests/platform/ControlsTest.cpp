/*
 * Works real controls through the harness and checks what reaches the window. A click or key acts
 * on the toolkit widget, the control sends its BMessage to the window, and RecordingWindow notes
 * it in the shared log on another thread than the test's. That is why the tests call WaitIdle
 * between an action and the counts they read from the log. Control state is read back through the
 * harness, and the toolkit's own widgets are looked at inside OnToolkit.
 */
#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BBox.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

#include <FL/Fl_Button.H>

#include <gtest/gtest.h>

namespace {

// One log receives the messages of all the controls, so each kind has a code of its own to be
// counted by.
constexpr uint32 kPressed = 100;
constexpr uint32 kToggled = 101;
constexpr uint32 kCommitted = 102;
constexpr uint32 kModified = 103;

// A window like the program's dialogs: a grey background view holding the controls.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        log = std::make_shared<WindowLog>();
        window = new RecordingWindow(BRect(100, 100, 400, 300), "Kontrolki", log);
        auto* background =
            new BView(BRect(0, 0, 300, 200), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        // The box and the button never set a colour themselves; the box test expects to read this
        // one back from both.
        background->SetViewColor(210, 210, 210);
        window->AddChild(background);
        text =
            new BTextControl(BRect(5, 5, 290, 25), "pole", "Nazwa:", "", new BMessage(kCommitted));
        // The message given to the constructor is the one sent on commit; this second one is sent
        // while the text is being edited.
        text->SetModificationMessage(new BMessage(kModified));
        background->AddChild(text);
        button = new BButton(BRect(5, 30, 100, 50), "przycisk", "Zapisz", new BMessage(kPressed));
        background->AddChild(button);
        check = new BCheckBox(BRect(5, 55, 290, 75), "pole_wyboru", "Używaj bazy kodów",
                              new BMessage(kToggled));
        background->AddChild(check);
        box = new BBox(BRect(5, 80, 290, 190), "box");
        box->SetLabel("Dane firmy:");
        background->AddChild(box);
        inner = new BTextControl(BRect(10, 20, 270, 40), "wewnatrz", "Bank:", "", nullptr);
        box->AddChild(inner);
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    // Shared with the window, so the log stays readable whatever happens to the window.
    std::shared_ptr<WindowLog> log;
    RecordingWindow* window = nullptr;
    BTextControl* text = nullptr;
    BButton* button = nullptr;
    BCheckBox* check = nullptr;
    BBox* box = nullptr;
    BTextControl* inner = nullptr;
};

TEST_F(ControlsTest, ButtonClickSendsItsMessageToTheWindowThread) {
    ASSERT_TRUE(harness::Click(button));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kPressed), 1);
    // The messages are added on another thread, so the list is read under the log's mutex.
    std::lock_guard<std::mutex> lock(log->mutex);
    ASSERT_FALSE(log->messages.empty());
    EXPECT_NE(log->messages.back().thread, std::this_thread::get_id());
}

TEST_F(ControlsTest, TypingSendsOneModificationPerKeyAndEnterCommitsOnce) {
    ASSERT_TRUE(harness::Type(text, "abc"));
    ASSERT_TRUE(harness::WaitIdle());
    // Three keys give three modification messages, and none of them counts as a commit.
    EXPECT_EQ(log->Count(kModified), 3);
    EXPECT_EQ(log->Count(kCommitted), 0);
    ASSERT_TRUE(harness::Enter(window));
    // The second Enter finds the text unchanged since the first one and must not commit again, so
    // the count below stays at 1.
    ASSERT_TRUE(harness::Enter(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kCommitted), 1);
    EXPECT_EQ(harness::Text(text), "abc");
}

TEST_F(ControlsTest, PressedButtonStaysPressedUntilSetValueZero) {
    button->SetValue(1);
    ASSERT_TRUE(harness::Click(button));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kPressed), 1) << "a pressed button still sends its message";
    EXPECT_EQ(harness::Value(button), 1);
    bool shownDown = false;
    // Value reports what the BButton holds; this looks at the FLTK button underneath, to see that
    // the pressed state is also what the user is shown.
    harness::OnToolkit(
        [&] { shownDown = static_cast<Fl_Button*>(button->FocusWidget())->value(); });
    EXPECT_TRUE(shownDown);
    button->SetValue(0);
    harness::OnToolkit(
        [&] { shownDown = static_cast<Fl_Button*>(button->FocusWidget())->value(); });
    EXPECT_FALSE(shownDown);
    EXPECT_EQ(harness::Value(button), 0);
}

TEST_F(ControlsTest, DisabledControlsSendNothing) {
    button->SetEnabled(false);
    check->SetEnabled(false);
    ASSERT_TRUE(harness::Click(button));
    ASSERT_TRUE(harness::Click(check));
    ASSERT_TRUE(harness::WaitIdle());
    // The clicks above were delivered, yet the log must be entirely empty, which covers both
    // controls at once.
    EXPECT_TRUE(log->Whats().empty());
    EXPECT_FALSE(harness::Enabled(button));
    EXPECT_EQ(harness::Value(check), 0);
    // Enabling the button again shows that the silence came from the disabled state and not from
    // clicks that missed. The count of 1 also shows that the earlier click was dropped, not kept
    // for later.
    button->SetEnabled(true);
    ASSERT_TRUE(harness::Click(button));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kPressed), 1);
}

TEST_F(ControlsTest, CheckBoxToggleSendsItsMessageAndSetValueIsSilent) {
    ASSERT_TRUE(harness::Click(check));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Value(check), 1);
    ASSERT_TRUE(harness::Click(check));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Value(check), 0);
    EXPECT_EQ(log->Count(kToggled), 2);
    // A value set by the program changes the box but sends nothing, so the count stays at the 2
    // from the clicks.
    check->SetValue(1);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kToggled), 2);
    EXPECT_EQ(harness::Value(check), 1);
    // Space on the focused box toggles it as well.
    ASSERT_TRUE(harness::Click(check));
    // From the 1 set above, the click goes to 0 as the third message and gives the box the focus,
    // then the space goes back to 1 as the fourth.
    ASSERT_TRUE(harness::TypeKeys(window, " "));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Value(check), 1);
    EXPECT_EQ(log->Count(kToggled), 4);
}

TEST_F(ControlsTest, BoxShowsItsLabelInTheBorderAndHoldsItsChildren) {
    harness::Drawing drawing = harness::DrawnBy(box);
    const std::optional<harness::DrawnText> label = drawing.FindText("Dane firmy:");
    ASSERT_TRUE(label.has_value());
    EXPECT_LT(label->baseline.y, 20) << "in the top edge";
    // The border may be drawn with lines or with rectangles; the test fails only when there are
    // neither.
    EXPECT_FALSE(drawing.lines.empty() && drawing.rects.empty());
    box->SetLabel("Sprzedawca");
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(harness::DrawnBy(box).FindText("Sprzedawca").has_value());
    EXPECT_EQ(inner->Parent(), box);
    // Offsets add up through the parents: the box lies at (5, 80) in a background at the window's
    // origin and the field at (10, 20) in the box, giving (15, 100).
    EXPECT_EQ(inner->ConvertToWindow(BPoint(0, 0)), BPoint(5 + 10, 80 + 20));
    ASSERT_TRUE(harness::Type(inner, "PKO BP"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(inner), "PKO BP");
    // Controls take the colour of the view they sit on.
    EXPECT_EQ(box->ViewColor(), (rgb_color{210, 210, 210, 255}));
    EXPECT_EQ(button->ViewColor(), (rgb_color{210, 210, 210, 255}));
}

TEST_F(ControlsTest, LowButtonFramesGrowToTheLabel) {
    // This button is never added to a window, so the test deletes it itself.
    auto* small = new BButton(BRect(610, 0, 640, 10), "del", "Usuń", new BMessage(kPressed));
    EXPECT_EQ(small->Frame().top, 0);
    EXPECT_EQ(small->Frame().Height(), BButton::MinimumHeight());
    // Width is right minus left, 640 - 610; only the height may grow, downwards from an unchanged
    // top.
    EXPECT_EQ(small->Frame().Width(), 30);
    delete small;
    EXPECT_EQ(button->Frame(), BRect(5, 30, 100, 50)) << "tall enough frames stay";
}

} // namespace

/*
 * Checks when a text field reports edits and commits, and how it looks. The fixture opens one
 * window with two fields and a button on a background view; the tests act as the user through the
 * harness, wait until the program is idle and then read the messages the window wrote to the log.
 * Each edit must bring a modification message, while a commit comes only when changed text is
 * entered or left. The last test builds its own window and judges scrolling, alignment and the red
 * frame by pixels read back from the screen.
 */
#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BButton.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <gtest/gtest.h>

// After the test library: X11's macros would spoil its templates.
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

namespace {

constexpr uint32 kCommit = 3;
constexpr uint32 kModified = 46;
constexpr uint32 kOther = 47;
constexpr uint32 kButton = 48;

class TextControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        // Shared with the window, so the tests can still read it when the window is gone.
        log = std::make_shared<WindowLog>();
        window = new RecordingWindow(BRect(100, 100, 400, 250), "Pola", log);
        auto* background =
            new BView(BRect(0, 0, 300, 150), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        background->SetViewColor(210, 210, 210);
        window->AddChild(background);
        field = new BTextControl(BRect(5, 5, 290, 25), "fakturanum", "Numer następnej faktury:", "",
                                 new BMessage(kCommit));
        field->SetModificationMessage(new BMessage(kModified));
        background->AddChild(field);
        other =
            new BTextControl(BRect(5, 30, 290, 50), "inne", "Miejsce:", "", new BMessage(kOther));
        background->AddChild(other);
        button = new BButton(BRect(5, 60, 100, 80), "ok", "OK", new BMessage(kButton));
        background->AddChild(button);
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    std::vector<uint32> Whats() const { return log->Whats(); }

    std::shared_ptr<WindowLog> log;
    RecordingWindow* window = nullptr;
    BTextControl* field = nullptr;
    BTextControl* other = nullptr;
    BButton* button = nullptr;
};

TEST_F(TextControlTest, EveryEditIsAModificationAndOnlyChangedTextIsCommitted) {
    ASSERT_TRUE(harness::Type(field, "12"));
    ASSERT_TRUE(harness::PressKey(window, harness::key::BackSpace));
    ASSERT_TRUE(harness::TypeKeys(window, "5"));
    ASSERT_TRUE(harness::WaitIdle());
    // Four edits: 1, 2, the deletion and 5. Backspace counts like a typed character, and no commit
    // may be among them while the field keeps the focus.
    EXPECT_EQ(Whats(), std::vector<uint32>(4, kModified));
    EXPECT_EQ(harness::Text(field), "15");

    // Enter commits the change once; Enter again without a change sends nothing.
    ASSERT_TRUE(harness::Enter(window));
    ASSERT_TRUE(harness::Enter(window));
    // Moving on with Tab after no change sends nothing either.
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kCommit), 1);
    EXPECT_EQ(harness::Focus(window), other);
}

TEST_F(TextControlTest, LeavingTheFieldAfterAChangeCommitsBeforeTheNextMessage) {
    struct Case {
        const char* name;
        std::function<bool()> leave;
        // Tells what must follow the commit: the button's own message as the last one, or else a
        // single character in the other field.
        bool byButton;
    };
    const std::vector<Case> cases = {
        {"Tab", [this] { return harness::Tab(window) && harness::TypeKeys(window, "x"); }, false},
        {"button", [this] { return harness::Click(button); }, true},
        {"other field", [this] { return harness::Type(other, "y"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text set by the program counts as committed, so the 7 typed below is a change in every
        // pass, although the pass before committed the same 7.
        field->SetText("");
        other->SetText("");
        ASSERT_TRUE(harness::Type(field, "7"));
        ASSERT_TRUE(harness::WaitIdle());
        // Drops the modification for the 7 and whatever the pass before left, so that the first
        // entry from here on is caused by leaving the field.
        log->Clear();
        ASSERT_TRUE(c.leave());
        ASSERT_TRUE(harness::WaitIdle());
        std::vector<uint32> whats = Whats();
        ASSERT_FALSE(whats.empty());
        // The commit must come before the button's message or the next field's modification, so
        // that whoever handles those already knows the new text.
        EXPECT_EQ(whats.front(), kCommit);
        EXPECT_EQ(std::count(whats.begin(), whats.end(), kCommit), 1);
        if (c.byButton)
            EXPECT_EQ(whats.back(), kButton);
        else
            EXPECT_EQ(harness::Text(other).size(), 1u) << "typing went to the next field";
    }
}

TEST_F(TextControlTest, SetTextSendsNothingAndIsNotAChange) {
    // A changed text would be committed by the Enter below. Silence shows that SetText moves the
    // state against which changes are measured, and the leading zeros must survive.
    field->SetText("00012");
    ASSERT_TRUE(harness::Click(field));
    ASSERT_TRUE(harness::Enter(window));
    ASSERT_TRUE(harness::Tab(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(Whats().empty());
    EXPECT_STREQ(field->Text(), "00012");
    EXPECT_EQ(harness::Text(field), "00012");
}

TEST_F(TextControlTest, PolishLettersAreTypedOneKeyEach) {
    const std::string text = "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ";
    ASSERT_TRUE(harness::Type(field, text));
    ASSERT_TRUE(harness::Enter(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(field), text);
    // The text has 27 characters but 45 bytes in UTF-8, because 18 of its letters take two bytes;
    // counting bytes would give the wrong number.
    EXPECT_EQ(log->Count(kModified), 27) << "one modification per character";
    // The entries are read in place here and not through a method of the log, so the test holds
    // the mutex itself.
    std::lock_guard<std::mutex> lock(log->mutex);
    ASSERT_EQ(log->messages.back().what, kCommit);
    void* source = nullptr;
    ASSERT_TRUE(log->messages.back().message.FindPointer("source", &source));
    EXPECT_EQ(source, field);
}

TEST_F(TextControlTest, PastingIsAModification) {
    ASSERT_TRUE(harness::Click(field));
    // The length is in bytes, 7 for six letters because ó takes two. The 1 selects the clipboard,
    // from which Ctrl+V pastes, and not the mouse selection.
    harness::OnToolkit([] { Fl::copy("Kraków", 7, 1); });
    ASSERT_TRUE(harness::PressKey(window, 'v', harness::key::CtrlState));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(field), "Kraków");
    // A paste is one edit however many characters it brings; typing the same six letters would
    // give six modifications.
    EXPECT_EQ(log->Count(kModified), 1);
}

TEST_F(TextControlTest, DisabledFieldIsGreyAndTakesNoInput) {
    field->SetText("7");
    field->SetEnabled(false);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_FALSE(harness::Enabled(field));
    // The results of these three calls are not asserted. What counts is the state afterwards: no
    // message, the old text and the focus elsewhere.
    harness::Click(field);
    harness::TypeKeys(window, "abc");
    harness::Enter(window);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(Whats().empty());
    EXPECT_EQ(harness::Text(field), "7");
    EXPECT_NE(harness::Focus(window), field);
    harness::Drawing drawing = harness::DrawnBy(field);
    const std::optional<harness::DrawnText> label = drawing.FindText("Numer następnej faktury:");
    ASSERT_TRUE(label.has_value());
    EXPECT_NE(label->color, (rgb_color{0, 0, 0, 255}));
    // Starts as true so that the check fails unless the toolkit really reports the entry inactive.
    // FLTK's active_r() is true only if the widget and all its parents are active.
    bool entryActive = true;
    harness::OnToolkit([&] { entryActive = field->Entry()->active_r(); });
    EXPECT_FALSE(entryActive);

    // Enabling must undo everything: the 8 is accepted after the existing 7, and the label is
    // black again.
    field->SetEnabled(true);
    ASSERT_TRUE(harness::Type(field, "8"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(field), "78");
    EXPECT_EQ(harness::DrawnBy(field).FindText("Numer następnej faktury:")->color,
              (rgb_color{0, 0, 0, 255}));
}

TEST_F(TextControlTest, LabelStandsLeftOfTheDivider) {
    // The default divider shows the whole label.
    const std::optional<harness::DrawnText> label =
        harness::DrawnBy(field).FindText("Numer następnej faktury:");
    ASSERT_TRUE(label.has_value());
    // The label's start plus its width is its right end, which may touch the divider but not pass
    // it.
    EXPECT_LE(label->baseline.x + label->width, field->Divider());
    int controlX = 0, entryX = 0;
    harness::OnToolkit([&] {
        controlX = field->NativeWidget()->x();
        entryX = field->Entry()->x();
    });
    // FLTK gives both positions relative to the window, so only their difference is the entry's
    // offset inside the control, which must equal the divider.
    EXPECT_EQ(entryX - controlX, int(field->Divider()));

    field->SetDivider(60);
    ASSERT_TRUE(harness::WaitIdle());
    harness::OnToolkit([&] { entryX = field->Entry()->x(); });
    EXPECT_EQ(entryX - controlX, 60);
    // Never added to a view, so the test has to delete it itself.
    auto* unlabelled = new BTextControl(BRect(0, 0, 50, 20), "bez", nullptr, "", nullptr);
    EXPECT_EQ(unlabelled->Divider(), 0);
    delete unlabelled;
}

} // namespace

namespace {

// The entry's pixels as the screen shows them: rows of RGB.
struct EntryPixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool Dark(int x, int y) const {
        // Pixels lie row by row, three bytes each: in an image 60 wide, column 2 of row 10 starts
        // at (10 * 60 + 2) * 3 = 1806. Both coordinates must lie inside the image.
        const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
        // Dark means an average below 110 for each channel: (100, 100, 100) sums to 300 and
        // passes, (120, 120, 120) with 360 does not.
        return p[0] + p[1] + p[2] < 3 * 110;
    }
    bool Red(int x, int y) const {
        const unsigned char* p = &rgb[size_t((y * w + x) * 3)];
        return p[0] > 120 && p[1] < 80 && p[2] < 80;
    }
    // The first and last column holding a dark pixel in the middle rows, -1 without any.
    std::pair<int, int> Inked() const {
        int first = -1, last = -1;
        // Leaves out three columns and four rows at each edge, so that the field's frame is not
        // taken for ink. Columns run from left to right, so the first hit stays and the last is
        // overwritten: ink in columns 7 to 30 gives {7, 30}.
        for (int x = 3; x < w - 3; ++x)
            for (int y = 4; y < h - 4; ++y)
                if (Dark(x, y)) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return {first, last};
    }
};

EntryPixels Shown(BTextControl* field) {
    harness::WaitIdle();
    EntryPixels pixels;
    harness::OnToolkit([&] {
        // Draws what is still pending; the pixels come from the window itself and would otherwise
        // be out of date.
        Fl::flush();
        Fl_Widget* entry = field->Entry();
        entry->window()->make_current();
        pixels.w = entry->w();
        pixels.h = entry->h();
        // Reads from the window made current above. With a null buffer FLTK allocates the array
        // and the caller frees it with delete[]; if it returns null, rgb stays empty.
        uchar* image = fl_read_image(nullptr, entry->x(), entry->y(), pixels.w, pixels.h);
        if (image != nullptr) {
            pixels.rgb.assign(image, image + size_t(pixels.w * pixels.h * 3));
            delete[] image;
        }
    });
    return pixels;
}

// The first `columns` columns of two entries look alike.
bool SameStart(const EntryPixels& a, const EntryPixels& b, int columns) {
    // An empty image holds no pixels to compare and so is never alike. The widths may differ, but
    // the number of columns must not exceed either of them.
    if (a.h != b.h || a.rgb.empty() || b.rgb.empty())
        return false;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < columns; ++x)
            if (a.Dark(x, y) != b.Dark(x, y))
                return false;
    return true;
}

} // namespace

// A field shows the beginning of a text too long for it, after SetText and after the user
// typed at its end and left it; a right-aligned field puts a short text at its right edge;
// a marked field has a red frame, and loses it when unmarked.
TEST(TextControlLookTest, AFieldShowsTheBeginningOfItsTextAndFiguresStandRight) {
    harness::StartApplication();
    auto* w =
        new RecordingWindow(BRect(100, 100, 400, 250), "Wygląd", std::make_shared<WindowLog>());
    auto* background =
        new BView(BRect(0, 0, 300, 150), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    w->AddChild(background);
    // This field and the next are equally wide, and both texts begin with 10, so their first
    // columns match only while the long text is not scrolled.
    auto* longOne = new BTextControl(BRect(5, 5, 65, 25), "dlugie", nullptr, "", nullptr);
    auto* shortOne = new BTextControl(BRect(5, 30, 65, 50), "krotkie", nullptr, "10", nullptr);
    auto* right = new BTextControl(BRect(5, 55, 125, 75), "prawe", nullptr, "12,50", nullptr);
    auto* left = new BTextControl(BRect(5, 80, 125, 100), "lewe", nullptr, "12,50", nullptr);
    for (BTextControl* f : {longOne, shortOne, right, left})
        background->AddChild(f);
    right->SetAlignment(B_ALIGN_LEFT, B_ALIGN_RIGHT);
    w->Show();
    ASSERT_TRUE(harness::WaitIdle());

    longOne->SetText("1000000000,00");
    EXPECT_TRUE(SameStart(Shown(longOne), Shown(shortOne), 16)) << "the first digits show";
    ASSERT_TRUE(harness::Type(longOne, "5"));
    // Takes the focus away from the long field, which must then return from the end of its text to
    // the beginning.
    ASSERT_TRUE(harness::Click(left));
    EXPECT_EQ(harness::Text(longOne), "1000000000,005");
    EXPECT_TRUE(SameStart(Shown(longOne), Shown(shortOne), 16)) << "again, once left";

    const EntryPixels r = Shown(right);
    const EntryPixels l = Shown(left);
    // Inked gives -1 for a blank field, so this makes sure there is something to measure.
    ASSERT_GT(r.Inked().first, 0);
    // Text and width are the same as in the left field, so only the alignment can put the ink in
    // the right half, ending within 8 columns of the edge.
    EXPECT_GT(r.Inked().first, r.w / 2);
    EXPECT_GE(r.Inked().second, r.w - 8);
    EXPECT_LE(l.Inked().first, 6);
    EXPECT_LT(l.Inked().second, l.w / 2);
    alignment label, text;
    right->GetAlignment(&label, &text);
    EXPECT_EQ(text, B_ALIGN_RIGHT);

    // Column 2 of row 10 lies on the left side of the frame, and the middle of row 2 on its top.
    // Looking before marking shows that the red comes from the mark.
    EXPECT_FALSE(Shown(left).Red(2, 10));
    left->SetMarked(true);
    EXPECT_TRUE(left->IsMarked());
    EXPECT_TRUE(Shown(left).Red(2, 10));
    EXPECT_TRUE(Shown(left).Red(l.w / 2, 2));
    left->SetMarked(false);
    EXPECT_FALSE(Shown(left).Red(2, 10));
    harness::CloseAllWindows();
}

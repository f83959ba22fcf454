/*
 * Checks what a view's Draw produces, from the recorded calls to the pixels on the screen. Draw
 * runs on the window's thread and its calls are kept in a recording, which can be replayed into
 * any DrawTarget. The tests look at that recording through DrawnBy, replay it into a target with a
 * font of its own, or ask the X server for single pixels. Printing takes a separate recording from
 * the same Draw, made by RecordDraw.
 */
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BView.h"
#include "platform/DrawTarget.h"
#include "platform/WindowWidget.h"

#include <FL/x.H>

#include <atomic>
#include <cstring>

namespace {

// Draws like the program's title line: texts continuing on one baseline, then rules.
class TitleView : public BView {
public:
    explicit TitleView(BRect frame) : BView(frame, "tytul", B_FOLLOW_NONE, B_WILL_DRAW) {}
    void Draw(BRect) override {
        ++draws;
        drawThread = std::this_thread::get_id();
        SetFontSize(15);
        MovePenTo(20, 20);
        DrawString("FAKTURA VAT nr ");
        // No MovePenTo comes between the strings: each one starts where the one before it ended,
        // which is what the baseline checks rely on.
        DrawString(number.c_str());
        SetFontSize(10);
        DrawString("  (oryginał)");
        SetHighColor(fill);
        // Both edges count, so this covers 20 by 20 pixels, x 10 to 29 and y 40 to 59; the pixel
        // tests pick their points by it.
        FillRect(BRect(10, 40, 29, 59));
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(15, 170), BPoint(564, 170), B_SOLID_HIGH);
    }

    std::string number = "00012/2004";
    rgb_color fill{255, 0, 0, 255};
    // Raised by Draw on the window's thread and read by the test, hence atomic.
    std::atomic<int> draws{0};
    std::thread::id drawThread;
};

// Draws only onto paper.
class PrintOnlyView : public BView {
public:
    PrintOnlyView()
        : BView(BRect(0, 0, 2000, 2000), "PrintView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    void Draw(BRect) override {
        // Noted before the early return, so that a screen pass, which draws nothing, still leaves
        // its mark.
        printingSeen = IsPrinting();
        if (!IsPrinting())
            return;
        MovePenTo(20, 20);
        DrawString("Sprzedawca:");
    }
    bool printingSeen = false;
};

// A replay target whose font is 7 points per byte, like a printer with other metrics.
class FixedWidthTarget : public DrawTarget {
public:
    // Ignoring the size gives the 15 and 10 point texts the same width per byte, which keeps the
    // expected positions simple.
    void SetFontSize(float) override {}
    // The length is in bytes, so a Polish letter that takes two bytes in UTF-8 counts as 14
    // points.
    float StringWidth(const char*, std::size_t length) override { return 7.0f * float(length); }
    void DrawString(const char* text, std::size_t length, BPoint baseline, rgb_color) override {
        // Copies exactly length bytes and so does not depend on a terminating null.
        texts.emplace_back(std::string(text, length), baseline);
    }
    void StrokeLine(BPoint, BPoint, float, rgb_color) override { ++lines; }
    void FillRect(BRect, rgb_color) override { ++rects; }
    void StrokeRect(BRect, float, rgb_color) override {}

    std::vector<std::pair<std::string, BPoint>> texts;
    int lines = 0;
    int rects = 0;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        window = new RecordingWindow(BRect(100, 100, 700, 400), "Rysunek",
                                     std::make_shared<WindowLog>());
        view = new TitleView(BRect(0, 0, 600, 300));
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    // Colour of a pixel of the window as the X server shows it.
    rgb_color PixelAt(int x, int y) {
        rgb_color c;
        harness::OnToolkit([&] {
            // Reads the pixel back from the X server, not from the recording, so it shows what was
            // really painted. It runs on the toolkit's thread because it uses FLTK's display
            // connection.
            XImage* image = XGetImage(fl_display, fl_xid(window->NativeWindow()), x, y, 1, 1,
                                      AllPlanes, ZPixmap);
            // When the server gives no image, c is returned as it was constructed.
            if (image == nullptr)
                return;
            const unsigned long p = XGetPixel(image, 0, 0);
            // Takes the pixel as red, green and blue bytes from high to low: 0xff0000 becomes 255,
            // 0, 0. A display with another layout would give other colours here.
            c = rgb_color{uint8((p >> 16) & 0xff), uint8((p >> 8) & 0xff), uint8(p & 0xff), 255};
            XDestroyImage(image);
        });
        return c;
    }

    RecordingWindow* window = nullptr;
    TitleView* view = nullptr;
};

TEST_F(DrawingTest, DrawRunsOnTheWindowThreadAndTextContinuesWhereThePenStopped) {
    // At least one and not exactly one, since the window may be asked to paint more than once
    // while it appears.
    EXPECT_GE(view->draws, 1);
    EXPECT_NE(view->drawThread, std::this_thread::get_id());
    harness::Drawing drawing = harness::DrawnBy(view);
    ASSERT_EQ(drawing.texts.size(), 3u);
    const harness::DrawnText& title = drawing.texts[0];
    const harness::DrawnText& number = drawing.texts[1];
    const harness::DrawnText& variant = drawing.texts[2];
    EXPECT_EQ(title.text, "FAKTURA VAT nr ");
    EXPECT_EQ(title.baseline, BPoint(20, 20));
    EXPECT_EQ(title.size, 15);
    EXPECT_GT(title.width, 0);
    EXPECT_FLOAT_EQ(number.baseline.x, title.baseline.x + title.width);
    EXPECT_FLOAT_EQ(variant.baseline.x, number.baseline.x + number.width);
    EXPECT_EQ(variant.size, 10);
    EXPECT_EQ(variant.baseline.y, 20);
    EXPECT_EQ(title.color, (rgb_color{0, 0, 0, 255})) << "high colour starts black";
    ASSERT_EQ(drawing.lines.size(), 1u);
    EXPECT_EQ(drawing.lines[0].from, BPoint(15, 170));
    EXPECT_EQ(drawing.lines[0].to, BPoint(564, 170));
    ASSERT_EQ(drawing.rects.size(), 1u);
    EXPECT_EQ(drawing.rects[0].color, (rgb_color{255, 0, 0, 255}));
    EXPECT_TRUE(drawing.rects[0].filled);
}

TEST_F(DrawingTest, TheSameRecordingLaysOutInTheTargetsOwnFont) {
    FixedWidthTarget target;
    view->Recording().Replay(target);
    ASSERT_EQ(target.texts.size(), 3u);
    // The first text has 15 bytes, so the number starts at 20 + 105 = 125. The number has 10 more,
    // so the third text starts at 20 + 175 = 195. The positions follow the target's widths, not
    // those measured while recording.
    EXPECT_EQ(target.texts[1].second, BPoint(20 + 7 * 15, 20));
    EXPECT_EQ(target.texts[2].second, BPoint(20 + 7 * 25, 20));
    EXPECT_EQ(target.lines, 1);
    EXPECT_EQ(target.rects, 1);
}

TEST_F(DrawingTest, InvalidateRedrawsOnTheWindowThreadAndTheScreenShowsIt) {
    // The point (20, 50) lies inside the filled square; 30 further right, x is 50, past its edge
    // at 29, where the background shows.
    const BPoint origin = view->ConvertToWindow(BPoint(20, 50));
    EXPECT_EQ(PixelAt(int(origin.x), int(origin.y)), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(int(origin.x) + 30, int(origin.y)), (rgb_color{255, 255, 255, 255}))
        << "the view colour is white by default";
    // The number of draws so far is not fixed, so the check below compares with this and expects
    // exactly one more.
    const int before = view->draws;
    // The view's state is changed on the window's thread, as the program does.
    view->fill = rgb_color{0, 0, 255, 255};
    view->number = "00013/2004";
    view->Invalidate();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(view->draws, before + 1);
    EXPECT_EQ(harness::DrawnBy(view).texts[1].text, "00013/2004");
    EXPECT_EQ(PixelAt(int(origin.x), int(origin.y)), (rgb_color{0, 0, 255, 255}));
}

TEST_F(DrawingTest, APrintDrawIsRecordedApartFromTheScreen) {
    auto* print = new PrintOnlyView();
    view->AddChild(print);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_FALSE(print->printingSeen);
    EXPECT_TRUE(print->Recording().IsEmpty()) << "nothing on screen";
    // The last argument makes IsPrinting true while Draw runs; afterwards it has to be false
    // again. The result is a recording of its own, apart from the one kept for the screen.
    DrawRecording paper = print->RecordDraw(BRect(0, 0, 700, 700), true);
    EXPECT_TRUE(print->printingSeen);
    EXPECT_FALSE(print->IsPrinting());
    FixedWidthTarget target;
    paper.Replay(target);
    ASSERT_EQ(target.texts.size(), 1u);
    EXPECT_EQ(target.texts[0].first, "Sprzedawca:");
    EXPECT_TRUE(print->Recording().IsEmpty()) << "printing leaves the screen alone";
}

TEST(ViewDefaultsTest, ColoursAndFontAreThoseOfTheOriginalPlatform) {
    harness::StartApplication();
    BView view(BRect(0, 0, 10, 10), "v", B_FOLLOW_NONE, B_WILL_DRAW);
    EXPECT_EQ(view.ViewColor(), (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(view.HighColor(), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(view.LowColor(), (rgb_color{255, 255, 255, 255}));
    EXPECT_GT(view.StringWidth("Wartość"), view.StringWidth("Wart"));
    view.SetFontSize(20);
    const float large = view.StringWidth("Kalmeno 0.6.1");
    view.SetFontSize(10);
    // Twice the size should give about twice the width; 1.5 leaves room for rounding in the font's
    // metrics.
    EXPECT_GT(large, 1.5f * view.StringWidth("Kalmeno 0.6.1"));
}

} // namespace

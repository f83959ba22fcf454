// Texts of any length on the screen: a list line, a field and a view's drawing of ten
// megabytes each are shown (their beginning, where the view shows it), in X requests the
// server takes. One text request for such a line is refused (BadLength) and Xlib then ends
// the process, so the window test fails by ending the test program.

#include <gtest/gtest.h>

#include "tests/harness/Harness.h"

#include "platform/BListView.h"
#include "platform/BStringItem.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/BWindow.h"
#include "platform/TextPieces.h"
#include "platform/WindowWidget.h"

#include <FL/x.H>

#include <string>
#include <vector>

namespace {

constexpr size_t kTenMegabytes = 10u << 20;

// "Zażółć gęślą jaźń " over and over: letters of one and of two bytes.
std::string LongText(size_t bytes) {
    const std::string phrase = "Zażółć gęślą jaźń ";
    std::string text;
    text.reserve(bytes + phrase.size());
    while (text.size() < bytes)
        text += phrase;
    return text;
}

TEST(TextPiecesTest, OnlyThePiecesInTheClipAreDrawnEachWholeCharactersAndSmall) {
    const std::string text = LongText(kTenMegabytes);
    int measured = 0;
    std::vector<std::pair<std::string, double>> drawn;
    // One unit per byte: the pieces that reach into [1000, 1600) begin near byte 1000.
    platform::ForVisiblePieces(
        text.data(), text.size(), 0.0, 1000.0, 1600.0,
        [&](const char*, size_t n) {
            ++measured;
            return double(n);
        },
        [&](const char* piece, size_t n, double x) {
            drawn.emplace_back(std::string(piece, n), x);
        });
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(measured, 8) << "the walk went on past the clip";
    EXPECT_LE(drawn.front().second, 1000.0);
    EXPECT_GT(drawn.front().second + double(drawn.front().first.size()), 1000.0);
    EXPECT_LT(drawn.back().second, 1600.0);
    EXPECT_GE(drawn.back().second + double(drawn.back().first.size()), 1600.0);
    std::string joined;
    for (const auto& [piece, x] : drawn) {
        EXPECT_LE(piece.size(), platform::kTextPieceBytes);
        EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80) << "cut inside a letter";
        EXPECT_DOUBLE_EQ(x, double(joined.size() + size_t(drawn.front().second)));
        joined += piece;
    }
    EXPECT_EQ(text.compare(size_t(drawn.front().second), joined.size(), joined), 0);

    // Bytes that are no UTF-8 (a run of continuation bytes) are cut all the same.
    const std::string odd(1000, '\x80');
    size_t at = 0, pieces = 0;
    while (at < odd.size()) {
        const size_t end =
            platform::PieceEnd(odd.data(), odd.size(), at, platform::kTextPieceBytes);
        ASSERT_GT(end, at);
        at = end;
        ++pieces;
    }
    EXPECT_EQ(pieces, 4u);
}

// Draws a text of ten megabytes from the left edge.
class LongLineView : public BView {
public:
    LongLineView(BRect frame, const std::string* text)
        : BView(frame, "dlugi", B_FOLLOW_NONE, B_WILL_DRAW), fText(text) {}
    void Draw(BRect) override {
        MovePenTo(2, 14);
        DrawString(fText->c_str());
    }

private:
    const std::string* fText;
};

class LongTextTest : public ::testing::Test {
protected:
    void SetUp() override { harness::StartApplication(); }
    void TearDown() override { harness::CloseAllWindows(); }

    // How many pixels of the window's rectangle are not the background colour given.
    static int InkIn(BWindow* window, BRect area, rgb_color background) {
        int ink = 0;
        harness::OnToolkit([&] {
            XImage* image =
                XGetImage(fl_display, fl_xid(window->NativeWindow()), int(area.left), int(area.top),
                          int(area.Width()), int(area.Height()), AllPlanes, ZPixmap);
            if (image == nullptr)
                return;
            for (int y = 0; y < int(area.Height()); ++y)
                for (int x = 0; x < int(area.Width()); ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    if (((p >> 16) & 0xff) != background.red ||
                        ((p >> 8) & 0xff) != background.green || (p & 0xff) != background.blue)
                        ++ink;
                }
            XDestroyImage(image);
        });
        return ink;
    }
};

TEST_F(LongTextTest, AListLineAFieldAndADrawingOfTenMegabytesAreShown) {
    const std::string text = LongText(kTenMegabytes);
    BStringItem item(text.c_str());
    BStringItem shortItem("Papier A4");
    auto* window = new BWindow(BRect(100, 100, 520, 320), "Długie teksty", B_TITLED_WINDOW, 0);
    auto* list = new BListView(BRect(0, 0, 419, 60), "lista");
    list->AddItem(&item);
    list->AddItem(&shortItem);
    auto* field = new BTextControl(BRect(0, 70, 419, 92), "pole", "Nazwa:", text.c_str(), nullptr);
    auto* view = new LongLineView(BRect(0, 100, 419, 130), &text);
    window->AddChild(list);
    window->AddChild(field);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());

    EXPECT_EQ(harness::ListTexts(list).at(0).size(), text.size());
    EXPECT_EQ(harness::Text(field), text) << "the field holds the whole text";
    const rgb_color white{255, 255, 255, 255};
    EXPECT_GT(InkIn(window, BRect(4, 1, 400, 15), white), 50) << "the list line shows nothing";
    EXPECT_GT(InkIn(window, BRect(2, 101, 400, 120), white), 50) << "the drawing shows nothing";

    // Edited at its end, selected and redrawn again and again: still there.
    ASSERT_TRUE(harness::Click(field));
    ASSERT_TRUE(harness::PressKey(window, harness::key::End));
    ASSERT_TRUE(harness::PressKey(window, harness::key::BackSpace));
    ASSERT_TRUE(harness::ClickListRow(list, 0));
    view->Invalidate();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Text(field), text.substr(0, text.size() - 1));
    EXPECT_GT(InkIn(window, BRect(4, 1, 400, 15), white), 50);
    // The list does not own its items, which go with this test.
    harness::CloseAllWindows();
}

} // namespace

/*
 * Shows a modal alert with a coloured mark, wrapped text and up to three buttons, and delivers the
 * index of the button chosen. LayOut measures the text and fixes the height, from which the
 * constructor sizes the window, adds an AlertView for the drawing and lines up the buttons on it.
 * Button clicks and the Enter and Escape keys arrive as the same message, which MessageReceived
 * passes to Answer. Answer hands the index to whichever Go started the alert, through a shared
 * atomic or an invoker, and then closes the window.
 */
#include "platform/BAlert.h"

#include "platform/BButton.h"
#include "platform/BView.h"
#include "platform/FltkDrawTarget.h"
#include "platform/RunModal.h"
#include "platform/Toolkit.h"
#include "platform/WindowWidget.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32 kMsgAlertButton = MakeCode('_', 'A', 'L', 'B');
constexpr float kWidth = 340;
constexpr float kMargin = 10;
constexpr float kIconSize = 32;
constexpr float kTextSize = 10;
constexpr float kLineHeight = 14;
constexpr float kButtonHeight = 22;
constexpr float kButtonGap = 8;
constexpr float kUsualButtonWidth = 75;

// Measures in the size AlertView draws with, so the wrapping fits what is painted. LayOut holds
// the toolkit lock around these calls.
float TextWidth(const std::string& text) {
    return FltkDrawTarget::ScreenStringWidth(text.c_str(), text.size(), kTextSize);
}

// The text broken into lines no wider than width: at blanks, and at every line break.
std::vector<std::string> WrapText(const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t at = 0;
        // The `<=` lets an empty paragraph through once, so blank lines survive: "a\n\nb" gives
        // "a", "" and "b". Doubled blanks inside a line are kept as well.
        while (at <= paragraph.size()) {
            size_t blank = paragraph.find(' ', at);
            if (blank == std::string::npos)
                blank = paragraph.size();
            const std::string word = paragraph.substr(at, blank - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            // The test for an empty line keeps a too long first word from pushing a blank line
            // ahead of itself.
            if (!line.empty() && TextWidth(longer) > width) {
                lines.push_back(line);
                line = word; // a word longer than the line stands alone
            } else {
                line = longer;
            }
            at = blank + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

rgb_color MarkColor(alert_type type) {
    switch (type) {
    case B_IDEA_ALERT:
        return {60, 150, 70, 255};
    case B_WARNING_ALERT:
        return {230, 160, 20, 255};
    case B_STOP_ALERT:
        return {200, 40, 40, 255};
    case B_INFO_ALERT:
    case B_EMPTY_ALERT:
    default:
        return {50, 100, 200, 255};
    }
}

// Warning and stop share a letter; their colour tells them apart.
const char* MarkLetter(alert_type type) {
    switch (type) {
    case B_IDEA_ALERT:
        return "?";
    case B_WARNING_ALERT:
    case B_STOP_ALERT:
        return "!";
    default:
        return "i";
    }
}

// The alert's drawing: the mark of its type and the wrapped text.
class AlertView : public BView {
public:
    AlertView(BRect frame, alert_type type, std::vector<std::string> lines, float textLeft)
        : BView(frame, "alert", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fType(type),
          fLines(std::move(lines)), fTextLeft(textLeft) {
        SetViewColor(216, 216, 216);
        SetLowColor(216, 216, 216);
    }

    void Draw(BRect) override {
        if (fType != B_EMPTY_ALERT) {
            SetHighColor(MarkColor(fType));
            // A BRect includes its right and bottom edges, so 32 pixels run from 10 to 41.
            FillRect(BRect(kMargin, kMargin, kMargin + kIconSize - 1, kMargin + kIconSize - 1));
            SetHighColor(255, 255, 255);
            // Set before StringWidth, which measures in the current font, so that the letter is
            // centred in the mark.
            SetFontSize(22);
            const char* letter = MarkLetter(fType);
            DrawString(letter, BPoint(kMargin + (kIconSize - StringWidth(letter)) / 2,
                                      kMargin + kIconSize - 8));
        }
        SetHighColor(0, 0, 0);
        SetFontSize(kTextSize);
        // The first baseline is at 10 + 10 + 1 = 21, the next at 35. The step has to be the
        // kLineHeight that LayOut counted with.
        float baseline = kMargin + kTextSize + 1;
        for (const std::string& line : fLines) {
            DrawString(line.c_str(), BPoint(fTextLeft, baseline));
            baseline += kLineHeight;
        }
    }

private:
    alert_type fType;
    std::vector<std::string> fLines;
    float fTextLeft;
};

struct Layout {
    std::vector<std::string> lines;
    float textLeft = kMargin;
    float height = 0;
    float buttonsTop = 0;
};

// Depends on its arguments and the font alone, because the constructor calls it twice, for the
// window's frame and again for the contents, and both results must agree. One line with a mark
// takes max(14, 32) = 32, so the buttons start at 10 + 32 + 10 + 4 = 56 and the height is 56 + 22
// + 10 = 88.
Layout LayOut(const char* text, alert_type type) {
    Layout layout;
    layout.textLeft = type == B_EMPTY_ALERT ? kMargin : kMargin + kIconSize + kMargin;
    {
        platform::ToolkitLock lock;
        layout.lines = WrapText(text ? text : "", kWidth - layout.textLeft - kMargin);
    }
    const float textHeight = float(layout.lines.size()) * kLineHeight;
    const float top = std::max(textHeight, type == B_EMPTY_ALERT ? 0.0f : kIconSize);
    layout.buttonsTop = kMargin + top + kMargin + 4;
    layout.height = layout.buttonsTop + kButtonHeight + kMargin;
    return layout;
}

// Centred across, but a third of the free height from the top. On 1280 by 1024 a height of 88
// gives left 470 and top 312. Those screen sizes also stand in when no display is open.
BRect CentredFrame(float height) {
    int screenW = 1280, screenH = 1024;
    {
        platform::ToolkitLock lock;
        if (fl_display != nullptr) {
            screenW = Fl::w();
            screenH = Fl::h();
        }
    }
    const float left = std::floor((float(screenW) - kWidth) / 2);
    const float top = std::floor((float(screenH) - height) / 3);
    return BRect(left, top, left + kWidth - 1, top + height - 1);
}

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(CentredFrame(LayOut(text, type).height), title, B_MODAL_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fText(text ? text : ""), fType(type) {
    const Layout layout = LayOut(text, type);
    AddChild(new AlertView(Bounds(), type, layout.lines, layout.textLeft));

    std::vector<std::string> labels;
    // The first null ends the list, so a label after it is ignored.
    for (const char* label : {button0, button1, button2}) {
        if (label == nullptr)
            break;
        labels.emplace_back(label);
    }
    if (labels.empty())
        labels.emplace_back("OK"); // an alert nobody can answer would only be closed
    std::vector<float> widths;
    float widest = 0;
    {
        platform::ToolkitLock lock;
        for (const std::string& label : labels) {
            const float fromLabel = std::ceil(FltkDrawTarget::ScreenStringWidth(
                                        label.c_str(), label.size(), platform::kDefaultFontSize)) +
                                    20;
            widths.push_back(width == B_WIDTH_FROM_LABEL ? fromLabel
                                                         : std::max(kUsualButtonWidth, fromLabel));
            widest = std::max(widest, widths.back());
        }
    }
    // Needs a second pass, as the widest label is known only after all are measured.
    if (width == B_WIDTH_FROM_WIDEST)
        std::fill(widths.begin(), widths.end(), widest);
    // Right-aligned in the order given: the last (default) button is rightmost.
    float right = kWidth - kMargin;
    std::vector<BRect> frames(labels.size());
    // Runs from the last button to the first. Two buttons of 75 take 256 to 330 and 173 to 247,
    // which leaves the gap of 8 between them.
    for (size_t i = labels.size(); i-- > 0;) {
        frames[i] = BRect(right - widths[i] + 1, layout.buttonsTop, right,
                          layout.buttonsTop + kButtonHeight - 1);
        right -= widths[i] + kButtonGap;
    }
    // The AlertView added above, the window's only child so far; the buttons sit on it.
    BView* background = ChildAt(0);
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* message = new BMessage(kMsgAlertButton);
        // The same index as in fButtons, which Answer checks against and reports.
        message->AddInt32("which", int32(i));
        auto* button = new BButton(frames[i], ("przycisk" + std::to_string(i)).c_str(),
                                   labels[i].c_str(), message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        background->AddChild(button);
        fButtons.push_back(button);
    }

    // Enter and Escape, when no widget used them, press their buttons.
    const int32 last = int32(fButtons.size()) - 1;
    // The handler captures a messenger instead of `this` and posts the press, so a key is answered
    // in MessageReceived just as a click is. With a single button both keys give 0.
    BMessenger self(this);
    platform::ToolkitLock lock;
    NativeWindow()->SetKeyHandler([self, last](int key) {
        int32 which = -1;
        if (key == FL_Enter || key == FL_KP_Enter)
            which = last;
        else if (key == FL_Escape)
            which = 0;
        if (which < 0)
            return false;
        BMessage press(kMsgAlertButton);
        press.AddInt32("which", which);
        self.PostMessage(&press);
        return true;
    });
}

BAlert::~BAlert() = default;

BButton* BAlert::ButtonAt(int32 index) const {
    if (index < 0 || index >= CountButtons())
        return nullptr;
    return fButtons[size_t(index)];
}

int32 BAlert::Go() {
    auto answer = std::make_shared<std::atomic<int32>>(-1);
    // Stored before the alert runs, since Answer writes through it. The value stays -1 if the
    // window closes without a button being chosen.
    fAnswer = answer;
    // The alert frees itself once closed: only the shared answer outlives it.
    if (!platform::RunModal(this))
        return -1;
    return answer->load();
}

status_t BAlert::Go(BInvoker* invoker) {
    // The alert takes the invoker over at once, also when it cannot be shown. This Go does not
    // wait: B_OK means shown, and the choice comes later through the invoker.
    fInvoker.reset(invoker);
    if (!platform::HasToolkitThread()) {
        Quit();
        return B_ERROR;
    }
    Show();
    return B_OK;
}

void BAlert::MessageReceived(BMessage* message) {
    int32 which = -1;
    if (message->what == kMsgAlertButton && message->FindInt32("which", &which)) {
        Answer(which);
        return;
    }
    BWindow::MessageReceived(message);
}

// Quit comes last because closing frees the alert, and with it the members used here. An index out
// of range leaves the alert open.
void BAlert::Answer(int32 which) {
    if (which < 0 || which >= CountButtons())
        return;
    if (fAnswer)
        fAnswer->store(which);
    if (fInvoker && fInvoker->Message() != nullptr) {
        // The index goes into a copy, so the invoker's own message stays as it was given.
        BMessage reply(*fInvoker->Message());
        reply.AddInt32("which", which);
        fInvoker->Invoke(&reply);
    }
    Quit();
}

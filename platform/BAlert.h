#pragma once

#include "platform/BInvoker.h"
#include "platform/BWindow.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BButton;

enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

enum alert_type { B_EMPTY_ALERT, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

// A small modal window with a text and one to three buttons, centred on the screen. The
// last button is the default: Enter presses it. Escape presses the first button (with one
// button, that one): of two or three, the first is the one that backs out. The alert frees
// itself once answered or closed.
class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Shows the alert and waits for the answer: the index of the button pressed, or -1 when
    // the alert was closed otherwise or the application quit meanwhile. From a window's
    // thread that window is blocked meanwhile; from the toolkit thread (also before
    // BApplication::Run()) a nested event loop runs. See platform::RunModal.
    int32 Go();
    // Shows the alert and returns at once. When the user presses a button, a copy of the
    // invoker's message with the int32 field "which" (the button's index) is sent to its
    // target. The alert takes ownership of the invoker; null means no answer is wanted.
    status_t Go(BInvoker* invoker);

    const char* Text() const { return fText.c_str(); }
    alert_type Type() const { return fType; }
    int32 CountButtons() const { return int32(fButtons.size()); }
    BButton* ButtonAt(int32 index) const;

    void MessageReceived(BMessage* message) override;

private:
    void Answer(int32 which);

    std::string fText;
    alert_type fType;
    std::vector<BButton*> fButtons;
    std::shared_ptr<std::atomic<int32>> fAnswer;
    std::unique_ptr<BInvoker> fInvoker;
};

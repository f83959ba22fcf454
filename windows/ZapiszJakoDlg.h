#pragma once

#include "platform/BWindow.h"

#include <string>

class BTextControl;

// Asks for the name of a file to write. Run it with platform::RunModal; it writes the answer
// into the caller's `Answer` when "Zapisz" is pressed, and leaves it unaccepted when "Anuluj"
// or the close box ends it.
class ZapiszJakoDlg : public BWindow {
public:
    struct Answer {
        std::string path;
        bool accepted = false;
    };

    // The field, captioned `label`, shows `answer->path` at first; `answer` must outlive the
    // dialog.
    ZapiszJakoDlg(const char* title, const char* label, Answer* answer);

    void MessageReceived(BMessage* message) override;

    BTextControl* plik;

private:
    Answer* fAnswer;
};

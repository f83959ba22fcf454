#pragma once

#include "platform/BWindow.h"

#include <string>

class BTextControl;

// Asks for the file the invoice's KSeF document is written to. Run it with platform::RunModal;
// it writes the answer into the caller's `Answer` when "Zapisz" is pressed, and leaves it
// unaccepted when "Anuluj" or the close box ends it.
class KsefExportDlg : public BWindow {
public:
    struct Answer {
        std::string path;
        bool accepted = false;
    };

    // The field shows `answer->path` at first; `answer` must outlive the dialog.
    explicit KsefExportDlg(Answer* answer);

    void MessageReceived(BMessage* message) override;

    BTextControl* plik;

private:
    Answer* fAnswer;
};

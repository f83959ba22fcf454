#pragma once

#include "platform/BWindow.h"

#include <string>

class BListView;
class BStringItem;

// The page set-up dialog, "Ustawienia strony": the paper, A4 or Letter. "OK" writes the
// choice into the caller's answer and closes; "Anuluj" and the close box close with the
// answer untouched. Shown with platform::RunModal, it blocks the window that prints and no
// other: another invoice window may print at the same time.
class PrintPageDialog : public BWindow {
public:
    struct Answer {
        bool accepted = false;
        std::string paper;
    };

    // The answer must outlive the dialog; `paper` is preselected.
    PrintPageDialog(const char* paper, Answer* answer);
    ~PrintPageDialog() override;

    void MessageReceived(BMessage* message) override;

private:
    Answer* fAnswer;
    BListView* fPapers;
    BStringItem* fItems[2];
};

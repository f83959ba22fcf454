#pragma once

#include "platform/BWindow.h"

#include <string>

class BView;

// "Kopia zapasowa": when the last backup of the data folder was made, "Utwórz kopię…" (the
// whole ./.kalmeno into one .tar.gz file the user names, taken under the data lock after the
// stores and the configuration are written, so that it is one consistent state even while
// invoice windows are open) and "Przywróć z kopii…" (a copy checked whole, restored into a
// folder the user names; data already there is replaced only when the user says so, and kept
// beside). The program's own data folder is never restored over while it runs.
class KopiaDlg : public BWindow {
public:
    KopiaDlg();

    void MessageReceived(BMessage* message) override;

    // The two actions with the names already chosen (the buttons ask for them first).
    bool Utworz(const std::string& path);
    bool Przywroc(const std::string& copy, const std::string& folder);

    BView* opis;

private:
    void Tell(const std::string& text, bool failed);
    void ShowLastCopy();
};

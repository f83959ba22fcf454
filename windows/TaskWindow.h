#pragma once

#include "platform/BWindow.h"

// The launcher: the program's main window, a column of six buttons that open the invoice, the
// archive, the two store browsers and the configuration, and quit the program. Closing it
// (close box or "Wyjście") saves everything and ends the program.
class TaskWindow : public BWindow {
public:
    TaskWindow();

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

private:
    // Set once the launcher has asked the application to quit: the application's own quit
    // round asks the launcher again, and that second save is not told about.
    bool quitting = false;
};

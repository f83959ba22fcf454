#pragma once

#include "platform/BWindow.h"

#include <vector>

// The launcher: the program's main window, a column of six buttons that open the invoice, the
// archive, the two store browsers and the configuration, and quit the program. Closing it
// (close box or "Wyjście") saves everything and ends the program.
class TaskWindow : public BWindow {
public:
    TaskWindow();

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

private:
    // "Wyjście" and the close box first ask the open invoice windows, one at a time, whether
    // they may close (each asks its user about changes not saved); only when every one has
    // closed are the data saved and the application asked to quit. One that stays ends the
    // round, and the program runs on.
    void AskNextInvoiceWindow();
    void SaveAndQuit();
    std::vector<int32> invoicesToAsk; // looper tokens, in the order the windows were opened
    int32 invoiceAsked = 0;           // the window whose answer is awaited, or 0
    bool askingInvoices = false;

    // Set once the launcher has asked the application to quit: the application's own quit
    // round asks the launcher again, and that second save is not told about.
    bool quitting = false;
};

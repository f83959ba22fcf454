#pragma once

#include "platform/BWindow.h"

class KalmenoApp;
class KorektaView;

// The correction invoice window: a menu bar over the scrollable correction form.
class KorektaWnd : public BWindow {
public:
    // A new correction of the invoice file `invoicePath` (the file an invoice window was
    // opened from): the original and the corrections made of it before are read, a number is
    // taken from the series and the window is shown. False when the file is no invoice that
    // can be corrected: the user has been told, no number was taken and nothing was written.
    static bool OpenNew(KalmenoApp* app, const char* invoicePath);
    // A saved correction from the archive, shown locked. False, the user told, when the file
    // does not load.
    static bool OpenSaved(KalmenoApp* app, const char* correctionPath);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    KorektaView* form;

private:
    KorektaWnd(KalmenoApp* app, KorektaView* view, bool saved);
};

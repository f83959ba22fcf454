#pragma once

#include "platform/BWindow.h"

class FakturaView;
class KalmenoApp;
class Osoba;
class Towar;

// The invoice window: a menu bar over the scrollable invoice form. It turns every command
// that reaches it into a call on the form or on the application object, and tells the
// application object when it becomes the current invoice window.
class FakturaWnd : public BWindow {
public:
    // path: an archived invoice file to open (locked), or null for a new invoice.
    FakturaWnd(BRect frame, KalmenoApp* app, const char* path);
    ~FakturaWnd() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void WindowActivated(bool active) override;

    void AddTowar(Towar* towar);
    void SetKontrahent(Osoba* osoba);

    FakturaView* form;
    KalmenoApp* application;

private:
    void AddGoodsFromStore(BMessage* message);
    void SetBuyerFromStore(BMessage* message);
};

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

    // What the user typed into the focused field and has not confirmed yet (with Enter or by
    // leaving the field) counts for the command that follows: the field's own message is
    // handled here, before it. Every command that reads the whole form goes through it.
    void CommitPendingField();
    // Closing with changes not saved asks "Zapisz" / "Nie zapisuj" / "Anuluj": true when the
    // window may close (nothing to save, saved, or the changes given up).
    bool MayClose();

private:
    void AddGoodsFromStore(BMessage* message);
    void SetBuyerFromStore(BMessage* message);
};

#pragma once

#include "platform/BView.h"
#include "platform/BWindow.h"

class BTextControl;
class Osoba;

// Beside the identification number: a quiet word when the text holds a ten-digit NIP whose
// check digit is wrong (also among other numbers, such as the REGON). It never blocks anything and
// never changes the text.
class NipMark : public BView {
public:
    explicit NipMark(BRect frame);

    void SetShown(bool shown);
    bool Shown() const { return shown; }
    void Draw(BRect updateRect) override;

    static constexpr const char* kText = "błędna cyfra kontrolna NIP";

private:
    bool shown = false;
};

// Edits one contractor record in place: name, address, postal code with town, identification
// number. Enter in the postal code fills an empty town from the postal-code store; "OK" writes
// the fields back and teaches the postal-code store the code and town; the close box discards.
class OsobaDlg : public BWindow {
public:
    explicit OsobaDlg(Osoba* osoba);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    void OnOK();
    void OnKodPocztowy();

    Osoba* osoba;
    BTextControl* nazwa;
    BTextControl* adres;
    BTextControl* kod;
    BTextControl* miasto;
    BTextControl* id;

private:
    void UpdateNipMark();

    NipMark* nipMark;
};

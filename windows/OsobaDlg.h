#pragma once

#include <string>

#include "platform/BView.h"
#include "platform/BWindow.h"

class BTextControl;
class Osoba;

// Beside the identification number: a quiet word when the text holds no NIP a KSeF document
// could state (a wrong check digit, digits that are no NIP), read as the export reads it. An
// empty text, or one without digits (a private person), gets none. It never blocks anything
// and never changes the text.
class NipMark : public BView {
public:
    explicit NipMark(BRect frame);

    // The reason shown; empty or null: none.
    void SetReason(const char* reason);
    bool Shown() const { return !reason.empty(); }
    void Draw(BRect updateRect) override;

private:
    std::string reason;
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

#pragma once

#include "platform/BView.h"
#include "platform/BWindow.h"

#include <string>

class BCheckBox;
class BTextControl;

// With the field's own mark, the word for a next invoice number outside 1 … 99999999, at the
// foot of the dialog: the range. Such a number is not taken into the configuration, which
// keeps the last good one.
class NumberMark : public BView {
public:
    NumberMark(BRect frame, const char* name, const char* text);

    void SetShown(bool shown);
    bool Shown() const { return shown; }
    void Draw(BRect updateRect) override;

private:
    const char* text;
    bool shown = false;
};

// Edits the application's configuration live: every keystroke and every tick is written into
// it at once, and the controls are reloaded from it after every commit and whenever the dialog
// becomes active, so changes made meanwhile by other windows show. There is no OK and no
// Cancel; closing loses nothing.
class ConfigDlg : public BWindow {
public:
    ConfigDlg();

    void MessageReceived(BMessage* message) override;
    void WindowActivated(bool active) override;
    // Sets every control from the configuration; a control that already shows its value is
    // left alone, so the field being typed in is not disturbed.
    void UpdateData();

    BTextControl* fakturaNum;
    BTextControl* sprzedawcaNazwa;
    BTextControl* sprzedawcaAdres;
    BTextControl* sprzedawcaKodPocztowy;
    BTextControl* sprzedawcaMiasto;
    BTextControl* sprzedawcaNumer;
    BTextControl* sprzedawcaBank;
    BTextControl* sprzedawcaNumerKonta;
    BCheckBox* dodajTowary;
    BCheckBox* dodajKontrahentow;
    BCheckBox* dodajKody;
    BCheckBox* uzyjKody;
    BTextControl* fakturaMiejsce;
    NumberMark* numberWords;

    static constexpr const char* kNumberRangeText =
        "Numer następnej faktury musi być z zakresu 1–99999999.";
    static constexpr int kTextFieldCount = 8;
    static constexpr int kSwitchCount = 4;

private:
    // What the dialog last put into or read from each control; the texts in the order of
    // reloading: place of issue, then the seller's name to account number.
    std::string knownNumber;
    // The number field holds a number outside the range, left there for the user to mend;
    // reloading the dialog does not replace it.
    bool numberRefused = false;
    std::string knownTexts[kTextFieldCount];
    int32 knownSwitches[kSwitchCount] = {0, 0, 0, 0};
};

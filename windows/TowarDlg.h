#pragma once

#include "platform/BWindow.h"

class BButton;
class BTextControl;
class Towar;

// Edits one goods record in place: name, unit, VAT rate and price, with buttons for the common
// units and rates and a Netto/Brutto pair that lets the price be typed net or gross. The record
// always keeps the net price. "OK" and the close box both write the fields back.
class TowarDlg : public BWindow {
public:
    explicit TowarDlg(Towar* towar);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    void OnOK();
    void SetupNettoBruttoButtons();

    Towar* towar;
    BTextControl* nazwa;
    BTextControl* jednostka;
    BTextControl* stawkaVat;
    BTextControl* cena;
    bool brutto;
    BButton* nettoButton;
    BButton* bruttoButton;
};

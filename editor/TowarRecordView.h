#pragma once

#include "platform/BView.h"

#include <string>

class BButton;
class BTextControl;
class Sprzedaz;
class Waluta;

// One line item of the invoice form: the fields that edit one sale line and show its computed
// figures, the line's number on the left and "Usuń" on the right. The row never computes: the
// form moves data between the row and the line at fixed moments.
class TowarRecordView : public BView {
public:
    TowarRecordView(float top, const char* name, Sprzedaz* line);
    ~TowarRecordView() override = default;

    // The column header over the rows, in the view's current font and colour.
    static void DrawHeader(BView* view, float baseline);

    // Position in the form: renumbers "LP" and makes "Usuń" remove this position.
    void SetIndex(int index);
    // The line's input values into the editable fields.
    void PutAllDataToControls();
    // The line's computed figures into the display-only fields.
    void DataToControls();
    // The editable fields into the line. A numeric field that holds no number, or one beyond
    // the range, is marked and counts as 0; one that holds a number shows it as the line
    // keeps it ("0,333" becomes "0,33", "1.234,5" becomes "1234,50"), unless it is being
    // typed into again.
    void ControlsToData();
    void Lock(bool lock);
    // Whether one of the row's controls has the keyboard.
    bool HoldsFocus() const;

    BTextControl* lp;
    BTextControl* nazwa;
    BTextControl* ilosc;
    BTextControl* jednostka;
    BTextControl* cenaNetto;
    BTextControl* rabat;
    BTextControl* cenaNettoZRabatem;
    BTextControl* wartoscNetto;
    BTextControl* stawkaVat;
    BTextControl* vat;
    BTextControl* wartoscBrutto;
    BButton* removeButton;
    Sprzedaz* line;
    int index;

    // A keystroke changed one of the editable fields (MSG_LINE_EDITED).
    void Edited() { fieldsRead = false; }

private:
    // Every recalculation walks all rows, so each row does only what changed since the last
    // one. The editable fields are read again only after a keystroke in one of them (each
    // sends MSG_LINE_EDITED) or after PutAllDataToControls wrote them anew; otherwise they
    // still hold what the line got from them. A display-only field is never typed into, so
    // a figure that stayed the same is not written again.
    void ShowFigure(BTextControl* field, long long& shown, const Waluta& figure);
    // Reads one numeric field into `amount` and shows what was read.
    void ReadAmount(BTextControl* field, Waluta& amount, bool wholeWithoutHundredths);
    bool fieldsRead;
    long long shownNetValue, shownNetUnitPrice, shownVat, shownGross;
};

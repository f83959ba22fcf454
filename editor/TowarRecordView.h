#pragma once

#include "platform/BView.h"

#include <string>

class BButton;
class BTextControl;
class Sprzedaz;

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
    // The editable fields into the line.
    void ControlsToData();
    void Lock(bool lock);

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

private:
    // The display-only fields are never typed into, so what was last put there is what they
    // show: a recalculation that leaves a figure as it was does not touch its field.
    void ShowFigure(BTextControl* field, std::string& shown, const char* text);
    std::string shownNetValue;
    std::string shownNetUnitPrice;
    std::string shownVat;
    std::string shownGross;
};

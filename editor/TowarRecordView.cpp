#include "editor/TowarRecordView.h"

#include "core/CommandCodes.h"
#include "invoice/Sprzedaz.h"
#include "invoice/StawkaGrupa.h"
#include "platform/BButton.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"

#include <cstdio>
#include <limits>

namespace {

BTextControl* Field(BRect frame, const char* name, const char* text, bool commits) {
    return new BTextControl(frame, name, nullptr, text,
                            commits ? new BMessage(MSG_RECALCULATE) : nullptr,
                            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
}

KLString Trimmed(const char* text) {
    KLString s(text);
    s.Trim();
    return s;
}

struct Heading {
    float x;
    const char* first;
    const char* second;
};

constexpr Heading kHeadings[] = {
    {15, "Lp", nullptr},
    {45, "Nazwa towaru / usługi", nullptr},
    {195, "Ilość", nullptr},
    {225, "Jed.", nullptr},
    {255, "Cena", "bez podatku"},
    {315, "Rabat", "(%)"},
    {355, "Cena jedn.", "bez podatku"},
    {415, "Wartość", "bez podatku"},
    {475, "%", nullptr},
    {505, "Podatek", nullptr},
    {565, "Wartość", "z podatkiem"},
};

// No figure has this many hundredths, so the first figure is always shown.
constexpr long long kNothingShown = std::numeric_limits<long long>::min();
// Nor this many: a figure refused as beyond the range, shown as 0 and marked.
constexpr long long kRefusedShown = kNothingShown + 1;

} // namespace

TowarRecordView::TowarRecordView(float top, const char* name, Sprzedaz* saleLine)
    : BView(BRect(10, top, 652, top + 23), name, B_FOLLOW_NONE, B_WILL_DRAW), removeButton(nullptr),
      line(saleLine), index(-1) {
    SetViewColor(210, 210, 210);
    lp = Field(BRect(0, 2, 30, 22), "LP", "", false);
    nazwa = Field(BRect(30, 2, 180, 22), "Nazwa", "", true);
    ilosc = Field(BRect(180, 2, 210, 22), "Ilosc", "1", true);
    jednostka = Field(BRect(210, 2, 240, 22), "Jednostka", "szt.", true);
    cenaNetto = Field(BRect(240, 2, 300, 22), "CenaNetto", "", true);
    rabat = Field(BRect(300, 2, 340, 22), "Rabat", "0", true);
    cenaNettoZRabatem = Field(BRect(340, 2, 400, 22), "CenaNettoZRabatem", "", false);
    wartoscNetto = Field(BRect(400, 2, 460, 22), "WartoscNetto", "", false);
    stawkaVat = Field(BRect(460, 2, 490, 22), "StawkaVat", "", true);
    vat = Field(BRect(490, 2, 550, 22), "Vat", "", false);
    wartoscBrutto = Field(BRect(550, 2, 610, 22), "WartoscBrutto", "", false);
    for (BTextControl* display : {lp, cenaNettoZRabatem, wartoscNetto, vat, wartoscBrutto})
        display->SetEnabled(false);
    // Figures stand at the right edge of their columns, so that digits of one place line up.
    for (BTextControl* figure :
         {ilosc, cenaNetto, rabat, cenaNettoZRabatem, wartoscNetto, stawkaVat, vat, wartoscBrutto})
        figure->SetAlignment(B_ALIGN_LEFT, B_ALIGN_RIGHT);
    for (BTextControl* field : {lp, nazwa, ilosc, jednostka, cenaNetto, rabat, cenaNettoZRabatem,
                                wartoscNetto, stawkaVat, vat, wartoscBrutto})
        AddChild(field);
    for (BTextControl* field : {nazwa, ilosc, jednostka, cenaNetto, rabat, stawkaVat}) {
        auto* edited = new BMessage(MSG_LINE_EDITED);
        edited->AddPointer("row", this);
        field->SetModificationMessage(edited);
    }
    fieldsRead = false;
    shownNetValue = shownNetUnitPrice = shownVat = shownGross = kNothingShown;
}

void TowarRecordView::DrawHeader(BView* view, float baseline) {
    for (const Heading& heading : kHeadings) {
        view->MovePenTo(heading.x, baseline);
        view->DrawString(heading.first);
        if (heading.second != nullptr) {
            view->MovePenTo(heading.x, baseline + 10);
            view->DrawString(heading.second);
        }
    }
}

void TowarRecordView::SetIndex(int newIndex) {
    if (newIndex == index)
        return;
    index = newIndex;
    char number[16];
    std::snprintf(number, sizeof number, "%i.", index + 1);
    lp->SetText(number);
    // The command carries the position, so a row that moved must remove its new position.
    // Giving the button its new command does what a fresh button would, without the cost of
    // rebuilding a widget for every row below a removed one.
    if (removeButton != nullptr) {
        removeButton->SetMessage(new BMessage(RemoveLineCode(index)));
        return;
    }
    removeButton =
        new BButton(BRect(610, 0, 640, 10), "del", "Usuń", new BMessage(RemoveLineCode(index)),
                    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(removeButton);
}

void TowarRecordView::PutAllDataToControls() {
    ilosc->SetText(line->quantity.ToString(true).data);
    rabat->SetText(line->discount.ToString(true).data);
    cenaNetto->SetText(line->price.ToString(false).data);
    stawkaVat->SetText(line->vatRateText.data);
    // A figure of a loaded invoice that was beyond the range counts as 0: the mark says so.
    ilosc->SetMarked(line->quantity.BeyondRange());
    rabat->SetMarked(line->discount.BeyondRange());
    cenaNetto->SetMarked(line->price.BeyondRange());
    stawkaVat->SetMarked(Waluta(line->vatRateText).BeyondRange());
    nazwa->SetText(line->name.data);
    jednostka->SetText(line->unit.data);
    fieldsRead = false;
}

void TowarRecordView::ShowFigure(BTextControl* field, long long& shown, const Waluta& figure) {
    const long long hundredths = figure.BeyondRange() ? kRefusedShown : figure.Hundredths();
    if (hundredths == shown)
        return;
    shown = hundredths;
    field->SetText(figure.ToString(false).data);
    field->SetMarked(figure.BeyondRange());
}

void TowarRecordView::ReadAmount(BTextControl* field, Waluta& amount, bool wholeWithoutHundredths) {
    const Waluta::Reading reading = Waluta::Read(KLString(field->Text()), amount);
    const bool wrong =
        reading == Waluta::Reading::NoNumber || reading == Waluta::Reading::BeyondRange;
    field->SetMarked(wrong);
    // A wrong text stays as typed, for the user to put right; a number is shown as it
    // counts. A field typed into again since its commit is left to the user.
    if (reading == Waluta::Reading::Number && !field->CommitPending()) {
        const KLString shown = amount.ToString(wholeWithoutHundredths);
        if (!(shown == KLString(field->Text())))
            field->SetText(shown.data);
    }
}

void TowarRecordView::DataToControls() {
    ShowFigure(wartoscNetto, shownNetValue, line->netValue);
    ShowFigure(cenaNettoZRabatem, shownNetUnitPrice, line->netUnitPrice);
    ShowFigure(vat, shownVat, line->vatAmount);
    ShowFigure(wartoscBrutto, shownGross, line->grossValue);
}

void TowarRecordView::ControlsToData() {
    if (fieldsRead)
        return;
    fieldsRead = true;
    ReadAmount(ilosc, line->quantity, true);
    ReadAmount(rabat, line->discount, true);
    ReadAmount(cenaNetto, line->price, false);
    // A rate is a group's name as much as a number: "zw" and "np" are rates, so only a rate
    // beyond the range is marked here; it is kept as its group writes it ("23%" is "23").
    line->vatRateText = StawkaGrupa(Trimmed(stawkaVat->Text()));
    line->vatRate = Waluta(line->vatRateText);
    stawkaVat->SetMarked(line->vatRate.BeyondRange());
    if (!stawkaVat->CommitPending() && !(line->vatRateText == KLString(stawkaVat->Text())))
        stawkaVat->SetText(line->vatRateText.data);
    line->name = Trimmed(nazwa->Text());
    line->unit = Trimmed(jednostka->Text());
}

void TowarRecordView::Lock(bool lock) {
    for (BTextControl* field : {nazwa, ilosc, jednostka, cenaNetto, rabat, stawkaVat})
        field->SetEnabled(!lock);
    if (removeButton != nullptr)
        removeButton->SetEnabled(!lock);
}

bool TowarRecordView::HoldsFocus() const {
    for (BView* control : {static_cast<BView*>(nazwa), static_cast<BView*>(ilosc),
                           static_cast<BView*>(jednostka), static_cast<BView*>(cenaNetto),
                           static_cast<BView*>(rabat), static_cast<BView*>(stawkaVat)})
        if (control->IsFocus())
            return true;
    return removeButton != nullptr && removeButton->IsFocus();
}

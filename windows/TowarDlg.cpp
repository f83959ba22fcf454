/*
 * Edits a goods record through text fields that are filled once, when the dialog opens, and
 * written back when it closes. In between, messages from the buttons change only the fields, never
 * the record. The flag brutto says whether the price field currently holds a gross or a net
 * amount; the two price buttons convert the text as they flip it, and OnOK uses it to store a net
 * price. The data lock is held only while the record is copied or written, not while the user
 * edits.
 */
#include "windows/TowarDlg.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/Towar.h"
#include "platform/BButton.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "windows/DataBaseWindow.h"

#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32 kFixed = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;

// A button that puts a fixed text into a field.
struct FillButton {
    const char* name;
    const char* label;
    uint32 command;
    const char* text;
};

// Each row drives both the button that is made and the text its command fills in, so a unit is
// changed here alone. The constructor lays out exactly six rows of this table and of the next; a
// different count needs its loops changed too.
constexpr FillButton kUnits[] = {
    {"szt", "szt.", MSG_UNIT_SZT, "szt."}, {"egz", "egz.", MSG_UNIT_EGZ, "egz."},
    {"l", "l", MSG_UNIT_L, "l"},           {"kg", "kg", MSG_UNIT_KG, "kg"},
    {"g", "g", MSG_UNIT_G, "g"},           {"m", "m", MSG_UNIT_M, "m"},
};

// On screen from the highest rate down; their codes run the other way.
constexpr FillButton kRates[] = {
    {"22", "22", MSG_VAT_22, "22"}, {"7", "7", MSG_VAT_7, "7"},     {"3", "3", MSG_VAT_3, "3"},
    {"0", "0", MSG_VAT_0, "0"},     {"zw", "zw", MSG_VAT_ZW, "zw"}, {"nd", "nd", MSG_VAT_ND, "nd"},
};

// The record's texts as the dialog shows them, copied under the lock.
struct Shown {
    // The order matters: the constructor fills these by position.
    KLString name, unit, vatRateText, price;
};

BTextControl* MakeField(BRect frame, const char* name, const char* label, const char* text,
                        float divider) {
    // No message is attached, so typing in a field notifies nobody; the texts are read when they
    // are needed.
    auto* field = new BTextControl(frame, name, label, text, nullptr, kFixed, kFlags);
    field->SetDivider(divider);
    return field;
}

// The field's text with blanks and tabs cut off both ends.
KLString Trimmed(BTextControl* field) {
    KLString text(field->Text());
    text.Trim();
    return text;
}

} // namespace

// The pointer is kept and written through at closing, so the record must outlive the dialog.
TowarDlg::TowarDlg(Towar* edited)
    : BWindow(BRect(200, 100, 530, 320), "Edycja Towaru / usługi", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      towar(edited), brutto(false) {
    // The texts are copied so that the lock can be released before the controls are built.
    Shown shown;
    {
        Guard guard(Kalmeno()->dataLock);
        shown = {towar->name, towar->unit, towar->vatRateText, towar->price.ToString(false)};
    }

    BView* widoczek = new BView(BRect(0, 0, 430, 300), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    nazwa = MakeField(BRect(10, 10, 320, 40), "Nazwa", "Nazwa :", shown.name.data, 70);
    jednostka =
        MakeField(BRect(10, 50, 150, 80), "Jednostka", "Jednostka miary :", shown.unit.data, 100);
    stawkaVat = MakeField(BRect(10, 90, 150, 120), "StawkaVat",
                          "Stawka VAT :", shown.vatRateText.data, 100);
    cena = MakeField(BRect(10, 130, 178, 160), "Cena", "Cena :", shown.price.data, 100);
    for (BTextControl* field : {nazwa, jednostka, stawkaVat, cena})
        widoczek->AddChild(field);

    for (int i = 0; i < 6; ++i) {
        // A step of 28 for buttons 25 wide leaves gaps of 3: the first spans 155 to 180, the sixth
        // 295 to 320, level with the right edge of the name field.
        const float left = 155 + 28 * float(i);
        widoczek->AddChild(new BButton(BRect(left, 48, left + 25, 60), kUnits[i].name,
                                       kUnits[i].label, new BMessage(kUnits[i].command), kFixed,
                                       kFlags));
    }
    for (int i = 0; i < 6; ++i) {
        const float left = 155 + 28 * float(i);
        widoczek->AddChild(new BButton(BRect(left, 88, left + 25, 100), kRates[i].name,
                                       kRates[i].label, new BMessage(kRates[i].command), kFixed,
                                       kFlags));
    }
    nettoButton = new BButton(BRect(183, 128, 236, 140), "Netto", "Netto", new BMessage(MSG_NET),
                              kFixed, kFlags);
    bruttoButton = new BButton(BRect(239, 128, 292, 140), "Brutto", "Brutto",
                               new BMessage(MSG_GROSS), kFixed, kFlags);
    widoczek->AddChild(nettoButton);
    widoczek->AddChild(bruttoButton);
    widoczek->AddChild(
        new BButton(BRect(115, 180, 205, 190), "OK", "OK", new BMessage(MSG_OK), kFixed, kFlags));
    AddChild(widoczek);
    // Escape closes the dialog as its close box does.
    SetEscapeCloses(true);
    // Matches brutto, which starts false because the record's price is net.
    nettoButton->SetValue(1);
}

void TowarDlg::MessageReceived(BMessage* message) {
    const uint32 what = message->what;
    if (what == MSG_OK) {
        OnOK();
        Quit();
        // Nothing after Quit may touch the window or its controls, hence the return here.
        return;
    }
    // A command found in neither table leaves both fields alone. Choosing another rate does not
    // recalculate the price shown.
    for (const FillButton& unit : kUnits)
        if (what == unit.command)
            jednostka->SetText(unit.text);
    for (const FillButton& rate : kRates)
        if (what == rate.command)
            stawkaVat->SetText(rate.text);
    if (what == MSG_GROSS) {
        // Converts only on a real change of mode. Pressing Brutto twice: the first press finds
        // brutto false, converts and sets it; the second finds it true and leaves the price, which
        // would otherwise have VAT added again.
        if (!brutto)
            cena->SetText(NettoToBrutto(KLString(cena->Text()), KLString(stawkaVat->Text())).data);
        brutto = true;
    } else if (what == MSG_NET) {
        if (brutto)
            cena->SetText(BruttoToNetto(KLString(cena->Text()), KLString(stawkaVat->Text())).data);
        brutto = false;
    }
    // Also after any other message: the platform releases a pressed button when clicked.
    SetupNettoBruttoButtons();
}

void TowarDlg::SetupNettoBruttoButtons() {
    // Both buttons are set from the one flag, so exactly one of them appears pressed.
    nettoButton->SetValue(brutto ? 0 : 1);
    bruttoButton->SetValue(brutto ? 1 : 0);
}

// The controls are read first; the record is written under the lock.
void TowarDlg::OnOK() {
    const KLString name = Trimmed(nazwa);
    const KLString unit = Trimmed(jednostka);
    const KLString vatRateText = Trimmed(stawkaVat);
    KLString price = Trimmed(cena);
    // Uses the rate in the field at this moment: if it was changed while the price was gross, the
    // gross amount stands as typed and the net follows the new rate.
    if (brutto)
        price = BruttoToNetto(price, vatRateText);
    const Waluta net(price);

    Guard guard(Kalmeno()->dataLock);
    towar->name = name;
    towar->unit = unit;
    towar->vatRateText = vatRateText;
    towar->price = net;
    // Called with the lock still held, after all four fields are written.
    DataBaseWindow::EntryEdited();
}

// The close box applies the edits as "OK" does.
bool TowarDlg::QuitRequested() {
    // Escape comes this way as well, so it too keeps the edits.
    OnOK();
    return true;
}

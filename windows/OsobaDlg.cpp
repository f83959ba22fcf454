#include "windows/OsobaDlg.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/Nip.h"
#include "data/Osoba.h"
#include "platform/BButton.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "windows/DataBaseWindow.h"

#include <mutex>
#include <string>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32 kFixed = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;

BTextControl* MakeField(BRect frame, const char* name, const char* label, const char* text,
                        uint32 command, float divider) {
    auto* field = new BTextControl(frame, name, label, text,
                                   command != 0 ? new BMessage(command) : nullptr, kFixed, kFlags);
    field->SetDivider(divider);
    return field;
}

KLString Trimmed(BTextControl* field) {
    KLString text(field->Text());
    text.Trim();
    return text;
}

} // namespace

NipMark::NipMark(BRect frame) : BView(frame, "NipMark", kFixed, B_WILL_DRAW) {
    SetViewColor(210, 210, 210, 255);
}

void NipMark::SetReason(const char* why) {
    const std::string next = why ? why : "";
    if (next == reason)
        return;
    reason = next;
    Invalidate();
}

// Small and dark red: noticed by whoever looks, in nobody's way.
void NipMark::Draw(BRect) {
    if (reason.empty())
        return;
    SetHighColor(160, 0, 0, 255);
    SetFontSize(9);
    MovePenTo(0, 9);
    DrawString(reason.c_str());
}

OsobaDlg::OsobaDlg(Osoba* edited)
    : BWindow(BRect(200, 100, 500, 320), "Edycja Kontrahenta", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      osoba(edited) {
    Osoba shown;
    {
        Guard guard(Kalmeno()->dataLock);
        shown = *osoba;
    }

    BView* widoczek = new BView(BRect(0, 0, 400, 300), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    nazwa = MakeField(BRect(10, 10, 290, 40), "Nazwa", "Nazwa :", shown.name.data, 0, 70);
    adres = MakeField(BRect(10, 50, 290, 80), "Adres", "Adres :", shown.address.data, 0, 70);
    kod = MakeField(BRect(10, 85, 130, 115), "Kod", "Kod, miasto :", shown.postalCode.data,
                    MSG_POSTAL_CODE_1, 70);
    miasto = MakeField(BRect(130, 85, 290, 115), "Miasto", nullptr, shown.town.data, 0, 0);
    id = MakeField(BRect(10, 130, 290, 160), "ID", "NIP, REGON :", shown.idNumber.data, 0, 70);
    // Only to keep the mark up to date; the text is read at "OK" as for every other field.
    id->SetModificationMessage(new BMessage(MSG_ID_NUMBER_EDITED));
    for (BTextControl* field : {nazwa, adres, kod, miasto, id})
        widoczek->AddChild(field);

    // Under the entry part of the field, between it and "OK".
    nipMark = new NipMark(BRect(80, 163, 290, 176));
    widoczek->AddChild(nipMark);
    widoczek->AddChild(
        new BButton(BRect(100, 180, 200, 190), "OK", "OK", new BMessage(MSG_OK), kFixed, kFlags));
    AddChild(widoczek);
    // Escape closes the dialog as its close box does.
    SetEscapeCloses(true);
    UpdateNipMark();
}

void OsobaDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_OK:
        OnOK();
        Quit();
        break;
    case MSG_POSTAL_CODE_1:
        OnKodPocztowy();
        break;
    case MSG_ID_NUMBER_EDITED:
        UpdateNipMark();
        break;
    default:
        break;
    }
}

// The close box discards the edits.
bool OsobaDlg::QuitRequested() {
    return true;
}

void OsobaDlg::OnKodPocztowy() {
    // A town the user has typed is never overwritten.
    if (Trimmed(miasto).length != 0)
        return;
    KalmenoApp* app = Kalmeno();
    {
        Guard guard(app->dataLock);
        if (app->config.uKod != 1)
            return;
    }
    KLString town;
    if (app->ZnajdzKod(Trimmed(kod), town))
        miasto->SetText(town.data);
}

// The controls are read first; the record and the postal-code store are written under the lock.
void OsobaDlg::OnOK() {
    const KLString town = Trimmed(miasto);
    const KLString code = Trimmed(kod);
    const KLString name = Trimmed(nazwa);
    const KLString address = Trimmed(adres);
    const KLString idNumber = Trimmed(id);

    KalmenoApp* app = Kalmeno();
    Guard guard(app->dataLock);
    osoba->name = name;
    osoba->address = address;
    osoba->postalCode = code;
    osoba->town = town;
    osoba->idNumber = idNumber;
    DataBaseWindow::EntryEdited();
    // Learnt on every "OK", whatever the switches say, empty texts included.
    app->DodajKod(code, town);
}

void OsobaDlg::UpdateNipMark() {
    // The export's own reading: the mark shows exactly where the export would refuse.
    nipMark->SetReason(nip::Mark(nip::Read(id->Text() ? id->Text() : "").state));
}

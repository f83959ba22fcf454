#include "windows/ConfigDlg.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "platform/BBox.h"
#include "platform/BCheckBox.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

#include <cstdio>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32 kFieldFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kFixed = B_FOLLOW_LEFT | B_FOLLOW_TOP;

// A text field of the dialog and the configuration text it edits. The field sends `commit`
// on Enter or when it loses the focus after a change, and `edited` on every change.
struct TextField {
    BTextControl* ConfigDlg::*control;
    KLString KLConfig::*member;
    uint32 commit;
    uint32 edited;
};

// In the order UpdateData reloads them.
constexpr TextField kTextFields[ConfigDlg::kTextFieldCount] = {
    {&ConfigDlg::fakturaMiejsce, &KLConfig::fMie, MSG_CFG_PLACE, MSG_CFG_PLACE_EDITED},
    {&ConfigDlg::sprzedawcaNazwa, &KLConfig::sNaz, MSG_CFG_NAME, MSG_CFG_NAME_EDITED},
    {&ConfigDlg::sprzedawcaAdres, &KLConfig::sAdr, MSG_CFG_ADDRESS, MSG_CFG_ADDRESS_EDITED},
    // In this dialog the postal code is only stored: no town is looked up.
    {&ConfigDlg::sprzedawcaKodPocztowy, &KLConfig::sKdP, MSG_POSTAL_CODE_1,
     MSG_CFG_POSTAL_CODE_EDITED},
    {&ConfigDlg::sprzedawcaMiasto, &KLConfig::sMia, MSG_CFG_TOWN, MSG_CFG_TOWN_EDITED},
    {&ConfigDlg::sprzedawcaNumer, &KLConfig::sNID, MSG_CFG_ID_NUMBER, MSG_CFG_ID_NUMBER_EDITED},
    {&ConfigDlg::sprzedawcaBank, &KLConfig::sBnk, MSG_CFG_BANK, MSG_CFG_BANK_EDITED},
    {&ConfigDlg::sprzedawcaNumerKonta, &KLConfig::sKnt, MSG_CFG_ACCOUNT, MSG_CFG_ACCOUNT_EDITED},
};

// The four switch boxes in screen order and the switches they set.
struct Switch {
    BCheckBox* ConfigDlg::*box;
    int KLConfig::*member;
};

constexpr Switch kSwitches[ConfigDlg::kSwitchCount] = {
    {&ConfigDlg::dodajTowary, &KLConfig::dTow},
    {&ConfigDlg::dodajKontrahentow, &KLConfig::dKon},
    {&ConfigDlg::dodajKody, &KLConfig::dKod},
    {&ConfigDlg::uzyjKody, &KLConfig::uKod},
};

BTextControl* MakeField(BRect frame, const char* name, const char* label, uint32 commit,
                        uint32 edited, uint32 resizingMode) {
    BTextControl* field =
        new BTextControl(frame, name, label, "", new BMessage(commit), resizingMode, kFieldFlags);
    field->SetModificationMessage(new BMessage(edited));
    return field;
}

BTextControl* MakeSellerField(BRect frame, const char* name, const char* label, uint32 commit,
                              uint32 edited) {
    BTextControl* field = MakeField(frame, name, label, commit, edited, kFixed);
    field->SetDivider(60);
    return field;
}

BCheckBox* MakeSwitch(BRect frame, const char* name, const char* label) {
    return new BCheckBox(frame, name, label, new BMessage(MSG_CFG_SWITCHES), kFixed, kFieldFlags);
}

// Sets the field to the text unless it holds input not handled yet (it no longer shows what
// the dialog knows of it); a field that already shows the text is not touched.
void ShowText(BTextControl* field, std::string& known, const char* text) {
    const std::string now = field->Text();
    if (now != known)
        return;
    if (now != text)
        field->SetText(text);
    known = text;
}

// The digits after an optional sign, up to the first other character (as the field was always
// read), held exactly however many there are: a number beyond the range is told, not cut.
long long NumberIn(const std::string& typed) {
    size_t at = typed.find_first_not_of(" \t");
    if (at == std::string::npos)
        return 0;
    bool negative = false;
    if (typed[at] == '+' || typed[at] == '-')
        negative = typed[at++] == '-';
    long long value = 0;
    for (; at < typed.size() && typed[at] >= '0' && typed[at] <= '9'; ++at)
        if (value <= KLConfig::MaxNumber)
            value = value * 10 + (typed[at] - '0');
    return negative ? -value : value;
}

} // namespace

NumberMark::NumberMark(BRect frame, const char* name, const char* words)
    : BView(frame, name, kFixed, B_WILL_DRAW), text(words) {
    SetViewColor(210, 210, 210, 255);
}

void NumberMark::SetShown(bool show) {
    if (show == shown)
        return;
    shown = show;
    Invalidate();
}

void NumberMark::Draw(BRect) {
    if (!shown)
        return;
    SetHighColor(160, 0, 0, 255);
    SetFontSize(9);
    MovePenTo(0, 10);
    DrawString(text);
}

ConfigDlg::ConfigDlg()
    : BWindow(BRect(200, 140, 500, 480), "Kalmeno 0.6.1 - Konfiguracja", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
    BView* widoczek = new BView(BRect(0, 0, 300, 340), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    fakturaNum =
        MakeField(BRect(5, 5, 290, 25), "fakturanum", "Numer następnej faktury:", MSG_CFG_NUMBER,
                  MSG_CFG_NUMBER_EDITED, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    widoczek->AddChild(fakturaNum);
    numberWords = new NumberMark(BRect(10, 318, 290, 332), "NumberRange", kNumberRangeText);
    widoczek->AddChild(numberWords);
    fakturaMiejsce = MakeField(BRect(5, 30, 290, 50), "fakturamiejsce",
                               "Miejsce wystawienia faktury:", MSG_CFG_PLACE, MSG_CFG_PLACE_EDITED,
                               B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    widoczek->AddChild(fakturaMiejsce);

    BBox* box = new BBox(BRect(10, 60, 280, 220), "box", kFixed,
                         B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
    box->SetLabel("Dane firmy:");
    sprzedawcaNazwa = MakeSellerField(BRect(10, 20, 240, 40), "Sprzedawca_Nazwa",
                                      "Nazwa :", MSG_CFG_NAME, MSG_CFG_NAME_EDITED);
    sprzedawcaAdres = MakeSellerField(BRect(10, 40, 240, 60), "Sprzedawca_Adres",
                                      "Adres :", MSG_CFG_ADDRESS, MSG_CFG_ADDRESS_EDITED);
    sprzedawcaKodPocztowy =
        MakeSellerField(BRect(10, 60, 120, 80), "Sprzedawca_KodPocztowy",
                        "Kod, Miasto:", MSG_POSTAL_CODE_1, MSG_CFG_POSTAL_CODE_EDITED);
    // No label: it stands beside the postal code, under the label of both.
    sprzedawcaMiasto = MakeField(BRect(120, 60, 240, 80), "Sprzedawca_Miasto", nullptr,
                                 MSG_CFG_TOWN, MSG_CFG_TOWN_EDITED, kFixed);
    sprzedawcaNumer = MakeSellerField(BRect(10, 80, 240, 100), "Sprzedawca_Numer",
                                      "Nr ident. :", MSG_CFG_ID_NUMBER, MSG_CFG_ID_NUMBER_EDITED);
    sprzedawcaBank = MakeSellerField(BRect(10, 100, 240, 120), "Sprzedawca_Bank",
                                     "Bank :", MSG_CFG_BANK, MSG_CFG_BANK_EDITED);
    sprzedawcaNumerKonta = MakeSellerField(BRect(10, 120, 240, 140), "Sprzedawca_NumerKonta",
                                           "Nr konta :", MSG_CFG_ACCOUNT, MSG_CFG_ACCOUNT_EDITED);
    for (BTextControl* field :
         {sprzedawcaNazwa, sprzedawcaAdres, sprzedawcaKodPocztowy, sprzedawcaMiasto,
          sprzedawcaNumer, sprzedawcaBank, sprzedawcaNumerKonta})
        box->AddChild(field);
    widoczek->AddChild(box);

    dodajTowary =
        MakeSwitch(BRect(10, 230, 280, 250), "DodajTowary", "Automatycznie dodawaj towary do bazy");
    dodajKontrahentow = MakeSwitch(BRect(10, 250, 280, 270), "DodajKontrahentow",
                                   "Automatycznie dodawaj kontrahentów do bazy");
    dodajKody =
        MakeSwitch(BRect(10, 270, 280, 290), "DodajKody", "Aktualizuj bazę kodów pocztowych");
    uzyjKody = MakeSwitch(BRect(10, 290, 280, 310), "UzyjKody", "Używaj bazy kodów pocztowych");
    for (BCheckBox* sw : {dodajTowary, dodajKontrahentow, dodajKody, uzyjKody})
        widoczek->AddChild(sw);

    AddChild(widoczek);
    // Escape closes the dialog as its close box does.
    SetEscapeCloses(true);
    UpdateData();
}

// The text is read from the control before the lock is taken, and the configuration is
// written under it: the lock is never held while touching a control.
void ConfigDlg::MessageReceived(BMessage* message) {
    KalmenoApp* app = Kalmeno();
    const uint32 what = message->what;
    if (what == MSG_CFG_NUMBER || what == MSG_CFG_NUMBER_EDITED) {
        knownNumber = fakturaNum->Text();
        const long long number = NumberIn(knownNumber);
        numberRefused = !KLConfig::InRange(number);
        fakturaNum->SetMarked(numberRefused);
        numberWords->SetShown(numberRefused);
        if (!numberRefused) {
            Guard guard(app->dataLock);
            app->config.fNum = int(number);
        }
        if (what == MSG_CFG_NUMBER_EDITED)
            return;
    } else if (what == MSG_CFG_SWITCHES) {
        for (int i = 0; i < kSwitchCount; ++i)
            knownSwitches[i] = (this->*kSwitches[i].box)->Value();
        Guard guard(app->dataLock);
        for (int i = 0; i < kSwitchCount; ++i)
            app->config.*kSwitches[i].member = knownSwitches[i] == 1 ? 1 : 0;
    } else {
        for (int i = 0; i < kTextFieldCount; ++i) {
            const TextField& field = kTextFields[i];
            if (what != field.commit && what != field.edited)
                continue;
            knownTexts[i] = (this->*field.control)->Text();
            // Stored exactly as typed, blanks included.
            const KLString text(knownTexts[i].c_str());
            {
                Guard guard(app->dataLock);
                app->config.*field.member = text;
            }
            if (what == field.edited)
                return;
            break;
        }
    }
    UpdateData();
}

void ConfigDlg::WindowActivated(bool active) {
    if (active)
        UpdateData();
}

// A control that no longer shows what the dialog last put into it or read from it holds input
// whose message is still on its way (typing into the next field, a click on a box, while the
// commit of the previous field is handled): it is left alone, and its own message writes it.
// Setting it now would take that input back.
void ConfigDlg::UpdateData() {
    KLConfig shown;
    {
        KalmenoApp* app = Kalmeno();
        Guard guard(app->dataLock);
        shown = app->config;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%i", shown.fNum);
    if (!numberRefused)
        ShowText(fakturaNum, knownNumber, number);
    for (int i = 0; i < kTextFieldCount; ++i)
        ShowText(this->*kTextFields[i].control, knownTexts[i], (shown.*kTextFields[i].member).data);
    for (int i = 0; i < kSwitchCount; ++i) {
        BCheckBox* box = this->*kSwitches[i].box;
        const int32 value = box->Value();
        if (value != knownSwitches[i])
            continue;
        const bool on = shown.*kSwitches[i].member == 1;
        if (on != (value == 1))
            box->SetValue(on ? 1 : 0);
        knownSwitches[i] = box->Value();
    }
}

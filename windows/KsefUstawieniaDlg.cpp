/*
 * Loads the KSeF settings into a form and writes them back on request. The constructor fills the
 * controls from the settings file and shows the saved token masked in a label. Save reads the
 * controls into a copy of the loaded settings, checks them, then writes the token and after it the
 * settings. The window closes after a successful save or on cancelling; after a failed one it
 * stays open with a message.
 */
#include "windows/KsefUstawieniaDlg.h"

#include "core/AtomicFile.h"
#include "core/CommandCodes.h"
#include "core/KLString.h"
#include "data/DataFolder.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

#include <string>

namespace {

constexpr const char* kDataDir = ".kalmeno";

// Strips the blanks that easily come along when a value is pasted, so they don't end up in an
// address, path or token.
std::string Trimmed(const char* text) {
    KLString copy(text);
    copy.Trim();
    return copy.data;
}

void Tell(const std::string& text) {
    (new BAlert("Ustawienia KSeF", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                B_WARNING_ALERT))
        ->Go();
}

} // namespace

KsefUstawieniaDlg::KsefUstawieniaDlg()
    : BWindow(BRect(150, 150, 690, 470), "Ustawienia KSeF", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
    const std::string path = KsefUstawienia::PathIn(kDataDir);
    // A damaged file is copied aside before the form opens, because saving writes to the same
    // path. An empty `copy` means none could be kept, and the message then leaves that part out.
    if (fSettings.Load(path) == FileState::Damaged) {
        const std::string copy = DataFolder::KeepDamagedCopy(path);
        Tell("Plik ustawień KSeF " + path + " był uszkodzony" +
             (copy.empty() ? std::string() : "; jego kopię zachowano jako " + copy) +
             ". Wpisz ustawienia ponownie.");
    }
    BView* widoczek = new BView(BRect(0, 0, 540, 320), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    for (int i = 0; i < KsefUstawienia::kEnvironments; ++i) {
        const float y = 10 + 25 * float(i);
        // Each box sends its own index, which lets one handler serve the whole row of
        // environments. Rows are 25 apart: index 0 sits at y = 10, index 2 at y = 60.
        auto* choose = new BMessage(MSG_KSEF_ENVIRONMENT);
        choose->AddInt32("env", i);
        srodowisko[i] = new BCheckBox(BRect(10, y, 200, y + 20), "srodowisko",
                                      KsefUstawienia::kNames[i], choose);
        srodowisko[i]->SetValue(i == fSettings.environment ? 1 : 0);
        widoczek->AddChild(srodowisko[i]);
        adres[i] = new BTextControl(BRect(205, y, 530, y + 20), "adres",
                                    "Adres:", fSettings.addresses[i].c_str(), nullptr);
        widoczek->AddChild(adres[i]);
    }
    certyfikat =
        new BCheckBox(BRect(10, 95, 530, 115), "certyfikat",
                      "Logowanie certyfikatem KSeF (bez zaznaczenia: tokenem KSeF)", nullptr);
    certyfikat->SetValue(fSettings.withCertificate ? 1 : 0);
    widoczek->AddChild(certyfikat);
    plikCertyfikatu =
        new BTextControl(BRect(10, 120, 530, 140), "cert",
                         "Plik certyfikatu:", fSettings.certificateFile.c_str(), nullptr);
    plikCertyfikatu->SetDivider(170);
    widoczek->AddChild(plikCertyfikatu);
    plikKlucza = new BTextControl(BRect(10, 145, 530, 165), "klucz",
                                  "Plik klucza prywatnego:", fSettings.keyFile.c_str(), nullptr);
    plikKlucza->SetDivider(170);
    widoczek->AddChild(plikKlucza);

    std::string saved = "brak";
    // A token that can't be loaded shows as "brak"; the dialog opens all the same.
    Result<Secret> current = KsefUstawienia::LoadToken(KsefUstawienia::TokenPathIn(kDataDir));
    if (!Failed(current))
        saved = KsefUstawienia::Masked(ValueOf(current));
    token = new BTextControl(BRect(10, 180, 530, 200), "token",
                             ("Nowy token KSeF (zapisany: " + saved + "):").c_str(), "", nullptr);
    token->HideTyping(true);
    widoczek->AddChild(token);

    widoczek->AddChild(new BButton(BRect(370, 285, 445, 307), "anuluj", "Anuluj",
                                   new BMessage(MSG_KSEF_SETTINGS_CANCEL)));
    widoczek->AddChild(new BButton(BRect(455, 285, 530, 307), "zapisz", "Zapisz",
                                   new BMessage(MSG_KSEF_SETTINGS_SAVE)));
    AddChild(widoczek);
}

// Makes the check boxes act as a group with one choice. Every box is set, the clicked one
// included, so clicking the chosen environment again leaves it checked.
void KsefUstawieniaDlg::ChooseEnvironment(int index) {
    for (int i = 0; i < KsefUstawienia::kEnvironments; ++i)
        srodowisko[i]->SetValue(i == index ? 1 : 0);
}

// Returns true when everything was written. The checks come before the first write, so a refused
// value changes nothing on disk.
bool KsefUstawieniaDlg::Save() {
    // Starts from the loaded settings so that anything the form doesn't show is carried over.
    // `fSettings` is replaced at the end, after both writes succeeded.
    KsefUstawienia settings = fSettings;
    // Environment 0 applies when no box is checked.
    settings.environment = 0;
    for (int i = 0; i < KsefUstawienia::kEnvironments; ++i) {
        if (srodowisko[i]->Value() != 0)
            settings.environment = i;
        settings.addresses[i] = Trimmed(adres[i]->Text());
        if (settings.addresses[i].rfind("https://", 0) != 0) {
            Tell(std::string("Adres środowiska ") + KsefUstawienia::kNames[i] +
                 " musi zaczynać się od https://.");
            return false;
        }
    }
    settings.withCertificate = certyfikat->Value() != 0;
    settings.certificateFile = Trimmed(plikCertyfikatu->Text());
    settings.keyFile = Trimmed(plikKlucza->Text());
    // The two files are required for the certificate login alone; with the token login they may
    // stay empty.
    if (settings.withCertificate &&
        (settings.certificateFile.empty() || settings.keyFile.empty())) {
        Tell("Do logowania certyfikatem podaj plik certyfikatu i plik klucza prywatnego.");
        return false;
    }
    int error = 0;
    Secret typed{Trimmed(token->Text())};
    // The field is emptied as soon as its text is taken, whether or not the writes succeed. After
    // a failed write the token has to be typed again, while a value refused by the checks above
    // leaves it in the field.
    token->SetText("");
    // An empty field skips this step, which keeps the saved token. The token goes first: if it
    // can't be written, the settings file is left alone.
    if (!typed.Empty() &&
        !KsefUstawienia::SaveToken(KsefUstawienia::TokenPathIn(kDataDir), typed, error)) {
        Tell(std::string("Nie zapisano tokena KSeF: ") + WriteFailureReason(error) + ".");
        return false;
    }
    if (!settings.Save(KsefUstawienia::PathIn(kDataDir), error)) {
        Tell(std::string("Nie zapisano ustawień KSeF: ") + WriteFailureReason(error) + ".");
        return false;
    }
    fSettings = settings;
    return true;
}

void KsefUstawieniaDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_KSEF_ENVIRONMENT: {
        int32 index = 0;
        // An index outside the range would match no box and uncheck them all, so such a message is
        // ignored.
        if (message->FindInt32("env", &index) && index >= 0 &&
            index < KsefUstawienia::kEnvironments)
            ChooseEnvironment(index);
        return;
    }
    case MSG_KSEF_SETTINGS_SAVE:
        if (Save())
            Quit();
        return;
    case MSG_KSEF_SETTINGS_CANCEL:
        Quit();
        return;
    default:
        BWindow::MessageReceived(message);
        return;
    }
}

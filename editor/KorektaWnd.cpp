/*
 * Opens a correction invoice in a window of its own and passes the window's commands on to the
 * form inside. OpenNew builds a correction from an invoice file and takes a number for it, while
 * OpenSaved loads one already written; both hand the data to a KorektaView and then construct the
 * window around it. The window keeps no invoice data itself: commands arrive in MessageReceived,
 * which calls the form. Both the menu's close command and a close request let the form give its
 * number back first.
 */
#include "editor/KorektaWnd.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "editor/KorektaNumer.h"
#include "editor/KorektaView.h"
#include "ksef/net/KsefStan.h"
#include "platform/BAlert.h"
#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BMessage.h"
#include "platform/BScrollView.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

const char* const kArchive = ".kalmeno/archiwum";
// The window's place on the screen, 720 wide and 660 high; FormFrame derives the form's size from
// it.
const BRect kFrame(160, 40, 880, 700);

void Tell(const std::string& text) {
    (new BAlert("Korekta", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
        ->Go();
}

// The day in local time. tm counts months from 0 and years from 1900, so a tm_mon of 2 and a
// tm_year of 124 on the 5th give "05.03.2024".
KLString DateText(time_t moment) {
    tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02i.%02i.%04i", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return KLString(text);
}

// An entry appears under the menu whose name equals `menu`; a name that is not in kMenus would
// leave it out without a word.
struct MenuEntry {
    const char* menu;
    const char* label;
    uint32 command;
    bool forNew; // only while the correction is new (a saved one is never written again)
};

constexpr const char* kMenus[] = {"Plik", "Drukuj"};

constexpr MenuEntry kMenuEntries[] = {
    {"Plik", "Zapisz", MSG_SAVE, true},
    {"Plik", "Eksport do KSeF (XML)…", MSG_KSEF_EXPORT, false},
    {"Plik", "Zamknij", MSG_CLOSE_WINDOW, false},
    {"Drukuj", "Oryginał", MSG_PRINT_ORIGINAL, false},
    {"Drukuj", "Kopia", MSG_PRINT_COPY, false},
    {"Drukuj", "Duplikat", MSG_PRINT_DUPLICATE, false},
};

} // namespace

KorektaWnd::KorektaWnd(KalmenoApp*, KorektaView* view, bool saved)
    : BWindow(kFrame, "Faktura korygująca", B_DOCUMENT_WINDOW, 0), form(view) {
    auto* scrollView =
        new BScrollView("sv", form, B_FOLLOW_ALL_SIDES, 0, true, true, B_FANCY_BORDER);
    form->SetParentScrollView(scrollView);
    AddChild(scrollView);
    BRect barFrame = Bounds();
    barFrame.bottom = 18;
    auto* bar =
        new BMenuBar(barFrame, "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    for (const char* name : kMenus) {
        auto* menu = new BMenu(name, B_ITEMS_IN_COLUMN);
        // string_view compares the text, since equal literals need not share an address. For a
        // saved correction "Zapisz" drops out and "Plik" keeps two items.
        for (const MenuEntry& entry : kMenuEntries)
            if (std::string_view(entry.menu) == name && (!saved || !entry.forNew))
                menu->AddItem(new BMenuItem(entry.label, new BMessage(entry.command)));
        bar->AddItem(menu);
    }
    AddChild(bar);
    form->SetupScrolls(0, 0);
}

// The form's frame in window coordinates: kFrame moved to the origin is (0, 0, 720, 660) and
// becomes (0, 21, 706, 646). The top clears the menu bar, which ends at 18, so a taller bar needs
// a larger value here.
static BRect FormFrame() {
    BRect frame = kFrame.OffsetToCopy(0, 0);
    frame.top = 21;
    frame.right -= 14;
    frame.bottom -= 14;
    return frame;
}

bool KorektaWnd::OpenNew(KalmenoApp* app, const char* invoicePath) {
    // A std::string cannot be built from null, so a missing path becomes an empty one, which is
    // refused below.
    const std::string path = invoicePath ? invoicePath : "";
    // Tested before the invoice is loaded, so that the user learns which file to open instead of
    // being told that this one is damaged.
    if (Korekta::IsKorektaFile(path.c_str())) {
        Tell("Plik " + path +
             " jest fakturą korygującą. Korektę wystawia się do faktury: "
             "otwórz z archiwum fakturę, którą chcesz skorygować.");
        return false;
    }
    auto original = std::make_unique<Faktura>();
    if (path.empty() || !original->LoadFromFile(path.c_str())) {
        Tell("Nie można wystawić korekty: plik " + path +
             " nie jest poprawnym plikiem faktury (brak pliku albo plik uszkodzony). Korekta "
             "musi odnosić się do faktury odczytanej w całości; nic nie zostało zapisane.");
        return false;
    }
    // A second correction starts from the state after the last one.
    std::vector<Korekta::Wczesniejsza> earlier =
        Korekta::FindEarlier(kArchive, original->number, original->issueDate);
    auto korekta = std::make_unique<Korekta>();
    // The correction names the original's KSeF number once KSeF has given it one.
    KsefStan stan;
    // The state and number are looked at only after the file has loaded; without acceptance and a
    // number the correction names none.
    const bool known =
        stan.Load(KsefStan::PathFor(".kalmeno", original->number.data)) == FileState::Loaded &&
        stan.state == KsefStanFaktury::Przyjeta && !stan.ksefNumber.empty();
    Korekta last;
    // The back entry counts as the latest correction: its `po` becomes the state before this one,
    // and a last sequence of 2 makes this the third. With no earlier correction the original is
    // both, and the count starts at 1.
    if (!earlier.empty() && last.LoadFromFile(earlier.back().path.c_str()))
        korekta->Begin(*original, last.po, earlier.back().sequence + 1);
    else
        korekta->Begin(*original, *original, 1);

    if (known)
        korekta->originalKsefNumber = KLString(stan.ksefNumber.c_str());
    // Read once, so that the year of the number and the issue date agree even if the year turns
    // meanwhile.
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // Taken after the checks of the invoice, so that a refused file uses up no number.
    const korekta_numer::Taken taken = korekta_numer::Take(app, local.tm_year + 1900);
    if (taken.number == 0) {
        Tell("Nie można wystawić korekty: numer korekty nie może zostać zapisany (" + taken.why +
             "). Usuń przyczynę i wybierz „Korekta…” ponownie; nic nie zostało zapisane.");
        return false;
    }
    korekta->number = taken.text;
    korekta->issueDate = DateText(now);
    // A warning, not a refusal: the correction keeps its number and the window still opens.
    if (!taken.kept)
        (new BAlert("Błąd",
                    ("Nie udało się zapisać numeru następnej korekty w pliku "
                     ".kalmeno/config.dat (" +
                     taken.why +
                     "): sprawdź miejsce na dysku i prawo zapisu. Jeśli program zostanie "
                     "przerwany przed zapisem danych, ten sam numer może zostać wydany ponownie.")
                        .c_str(),
                    "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go(nullptr);
    // The view takes over the correction and the earlier list, so neither may be used here
    // afterwards.
    auto* view = new KorektaView(FormFrame(), app, std::move(korekta), std::move(earlier),
                                 taken.number, nullptr);
    (new KorektaWnd(app, view, false))->Show();
    return true;
}

bool KorektaWnd::OpenSaved(KalmenoApp* app, const char* correctionPath) {
    auto korekta = std::make_unique<Korekta>();
    if (!correctionPath || !korekta->LoadFromFile(correctionPath)) {
        Tell(std::string("Nie można otworzyć korekty z pliku ") +
             (correctionPath ? correctionPath : "") + ": plik jest uszkodzony.");
        return false;
    }
    std::vector<Korekta::Wczesniejsza> earlier;
    // Keeps what came before this correction: opening the second of three keeps the first and
    // drops itself and the third.
    for (Korekta::Wczesniejsza& e :
         Korekta::FindEarlier(kArchive, korekta->originalNumber, korekta->originalIssueDate))
        if (e.sequence < korekta->sequence)
            earlier.push_back(std::move(e));
    // The error_code overloads report a failure here instead of throwing.
    std::error_code ignored;
    const std::string own = std::filesystem::weakly_canonical(
                                std::filesystem::absolute(correctionPath, ignored), ignored)
                                .string();
    // No number was taken here, so -1 stands where a new correction passes its own.
    auto* view =
        new KorektaView(FormFrame(), app, std::move(korekta), std::move(earlier), -1, own.c_str());
    (new KorektaWnd(app, view, true))->Show();
    return true;
}

void KorektaWnd::MessageReceived(BMessage* message) {
    const uint32 code = message->what;
    // These codes carry the row's position in their value, so they form a range and are decoded
    // ahead of the switch.
    if (IsRemoveLineCode(code)) {
        form->UsunPozycje(RemoveLineIndex(code));
        return;
    }
    switch (code) {
    case MSG_ADD_EMPTY_LINE:
        form->DodajPozycje();
        break;
    case MSG_RECALCULATE:
        form->Recalculate();
        break;
    case MSG_FORM_CHANGED:
        form->GetDataFromControls();
        break;
    case MSG_LINE_EDITED: {
        void* row = nullptr;
        // The sender puts its row's address in the message, as TowarRecordView does; without one
        // nothing is called.
        if (message->FindPointer("row", &row))
            form->OnLineEdited(row);
        break;
    }
    case MSG_KOREKTA_DO_ZERA:
        form->KorektaDoZera();
        break;
    // Three consecutive codes stand for choices 1 to 3: MSG_KOREKTA_SKUTEK + 2 gives 3. No other
    // command may use the two values after the first.
    case MSG_KOREKTA_SKUTEK:
    case MSG_KOREKTA_SKUTEK + 1:
    case MSG_KOREKTA_SKUTEK + 2:
        form->WybierzSkutek(int(code - MSG_KOREKTA_SKUTEK) + 1);
        break;
    case MSG_SAVE:
        form->Save();
        break;
    case MSG_PRINT_ORIGINAL:
        form->Print(0);
        break;
    case MSG_PRINT_COPY:
        form->Print(1);
        break;
    case MSG_PRINT_DUPLICATE:
        form->Print(2);
        break;
    case MSG_KSEF_EXPORT:
        form->ExportKsef();
        break;
    case MSG_CLOSE_WINDOW:
        // Quit closes the window without asking QuitRequested, so the number is given back here,
        // while the form still exists.
        form->GiveBackNumber();
        Quit();
        break;
    default:
        break;
    }
}

bool KorektaWnd::QuitRequested() {
    form->GiveBackNumber();
    return true;
}

#include "windows/TaskWindow.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BView.h"

#include <string>

namespace {

struct LauncherButton {
    const char* name;
    const char* label;
    BRect frame;
    uint32 command;
};

// Three groups, invoices, stores, configuration and exit: 5 points apart within a group, 15
// between groups. The sales register and the backup, for the accountant and the office, are a
// group of their own under them, so the first six keep their places.
constexpr LauncherButton kButtons[] = {
    {"nowafaktura", "Nowa faktura", BRect(0, 0, 140, 20), MSG_NEW_INVOICE},
    {"archiwum", "Archiwum faktur", BRect(0, 25, 140, 45), MSG_SHOW_ARCHIVE},
    {"towary", "Towary/Usługi", BRect(0, 60, 140, 80), MSG_SHOW_GOODS},
    {"kontrahenci", "Kontrahenci", BRect(0, 85, 140, 105), MSG_SHOW_CONTRACTORS},
    {"konfiguracja", "Konfiguracja", BRect(0, 120, 140, 140), MSG_SHOW_CONFIG},
    {"wyjscie", "Wyjście", BRect(0, 145, 140, 165), MSG_QUIT},
    {"zestawienie", "Zestawienie sprzedaży", BRect(0, 180, 140, 200), MSG_SHOW_ZESTAWIENIE},
    {"kopia", "Kopia zapasowa…", BRect(0, 205, 140, 225), MSG_SHOW_KOPIA},
};

} // namespace

TaskWindow::TaskWindow()
    : BWindow(BRect(20, 60, 160, 290), "Kalmeno 0.6.1", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_ZOOMABLE) {
    BView* widoczek = new BView(BRect(0, 0, 140, 230), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    for (const LauncherButton& button : kButtons)
        widoczek->AddChild(new BButton(button.frame, button.name, button.label,
                                       new BMessage(button.command), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                                       B_WILL_DRAW | B_NAVIGABLE));
    AddChild(widoczek);
}

void TaskWindow::MessageReceived(BMessage* message) {
    KalmenoApp* app = Kalmeno();
    switch (message->what) {
    case MSG_QUIT:
        // The same path as the close box; the window stays open until the application's quit
        // request closes it.
        QuitRequested();
        break;
    case MSG_NEW_INVOICE:
        app->ShowNewWindow(nullptr);
        break;
    case MSG_SHOW_GOODS:
        app->ShowTowarDataBase();
        break;
    case MSG_SHOW_CONTRACTORS:
        app->ShowKontrahenciDataBase();
        break;
    case MSG_SHOW_CONFIG:
        app->ShowConfig();
        break;
    case MSG_SHOW_ARCHIVE:
        app->ShowArchiwum();
        break;
    case MSG_SHOW_ZESTAWIENIE:
        app->ShowZestawienie();
        break;
    case MSG_INVOICE_WINDOW_CLOSED:
    case MSG_INVOICE_WINDOW_STAYS: {
        int32 window = 0;
        if (!askingInvoices || !message->FindInt32("window", &window) || window != invoiceAsked)
            break;
        invoiceAsked = 0;
        if (message->what == MSG_INVOICE_WINDOW_CLOSED) {
            AskNextInvoiceWindow();
        } else {
            askingInvoices = false;
            invoicesToAsk.clear();
        }
        break;
    }
    case MSG_SHOW_KOPIA:
        app->ShowKopia();
        break;
    default:
        break;
    }
}

// The application's own quit round asks every window at once; an invoice window with
// changes not saved cannot ask its user then. So the invoice windows are asked first, in
// turn, here. When the application's round comes (after SaveAndQuit), an invoice window still
// open was opened after its turn: the launcher then stays too, so the program never runs on
// without it, and "Wyjście" asks that window next time.
bool TaskWindow::QuitRequested() {
    if (quitting) {
        if (!Kalmeno()->OpenFaktury().empty()) {
            quitting = false;
            return false;
        }
        Kalmeno()->SaveAllData();
        return true;
    }
    if (!askingInvoices) {
        askingInvoices = true;
        invoicesToAsk.clear();
        for (const KalmenoApp::OpenFaktura& window : Kalmeno()->OpenFaktury())
            invoicesToAsk.push_back(window.token);
        AskNextInvoiceWindow();
    }
    return false;
}

// A window that closed before its turn is passed over: posting to it fails.
void TaskWindow::AskNextInvoiceWindow() {
    const std::vector<KalmenoApp::OpenFaktura> open = Kalmeno()->OpenFaktury();
    while (!invoicesToAsk.empty()) {
        const int32 token = invoicesToAsk.front();
        invoicesToAsk.erase(invoicesToAsk.begin());
        for (const KalmenoApp::OpenFaktura& window : open) {
            if (window.token != token || !window.messenger.PostMessage(MSG_CLOSE_FOR_QUIT))
                continue;
            invoiceAsked = token;
            return;
        }
    }
    askingInvoices = false;
    SaveAndQuit();
}

// The second save, in the application's quit round, finds nothing changed and writes no
// file, and the second quit request is dropped.
//
// A save that fails (a full disk, a folder that cannot be written) would lose every change of
// the run at the quit, unnoticed: the user is told and chooses. "Spróbuj ponownie" (Enter)
// saves again, for when space was freed meanwhile; "Wróć" (Escape, or the close box) keeps
// the program running with everything in memory; only "Zakończ bez zapisu" quits without the
// files.
void TaskWindow::SaveAndQuit() {
    while (!Kalmeno()->SaveAllData()) {
        const int32 answer =
            (new BAlert("Błąd",
                        "Nie udało się zapisać danych programu (towary, kontrahenci, kody "
                        "pocztowe, konfiguracja) w katalogu .kalmeno: sprawdź miejsce na dysku "
                        "i prawo zapisu. Zakończenie programu teraz utraci zmiany, które nie "
                        "zostały zapisane.",
                        "Wróć", "Zakończ bez zapisu", "Spróbuj ponownie", B_WIDTH_AS_USUAL,
                        B_STOP_ALERT))
                ->Go();
        if (answer == 1)
            break;
        if (answer != 2)
            return;
    }
    // A file left as it was found at start (it could not be read) was not written: what
    // changed in it this run is lost, and the user hears so once, before the program ends.
    const std::string notice = quitting ? std::string() : Kalmeno()->LeftAloneNotice();
    quitting = true;
    if (!notice.empty())
        (new BAlert("Kalmeno", notice.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_WARNING_ALERT))
            ->Go();
    be_app->PostMessage(B_QUIT_REQUESTED);
}

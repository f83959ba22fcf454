#include "editor/FakturaWnd.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "editor/FakturaView.h"
#include "editor/KorektaWnd.h"
#include "platform/BAlert.h"
#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BMessage.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "windows/AboutWnd.h"
#include "windows/KsefUstawieniaDlg.h"

#include <mutex>
#include <optional>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

struct MenuEntry {
    const char* menu;
    const char* label;
    uint32 command;
    char shortcut = 0; // with Ctrl, as every Polish desktop program has them
};

constexpr const char* kMenus[] = {"Plik", "Drukuj", "Opcje", "Pomoc"};

constexpr MenuEntry kMenuEntries[] = {
    {"Plik", "Nowa faktura", MSG_NEW_INVOICE, 'N'},
    {"Plik", "Zapisz", MSG_SAVE, 'S'},
    {"Plik", "Zamknij", MSG_CLOSE_WINDOW, 'W'},
    {"Plik", "Eksport do KSeF (XML)…", MSG_KSEF_EXPORT},
    {"Drukuj", "Oryginał", MSG_PRINT_ORIGINAL, 'P'},
    {"Drukuj", "Kopia", MSG_PRINT_COPY},
    {"Drukuj", "Duplikat", MSG_PRINT_DUPLICATE},
    {"Drukuj", "Tylko zapisz", MSG_SAVE},
    {"Opcje", "Zachowaj jako wzór", MSG_SAVE_AS_PATTERN},
    {"Opcje", "Odblokuj do edycji", MSG_UNLOCK},
    {"Opcje", "Ustawienia KSeF…", MSG_KSEF_SETTINGS},
    {"Pomoc", "O programie", MSG_ABOUT},
    {"Pomoc", "Jak korzystać z programu", MSG_SHOW_POMOC},
};

// The commands that read the whole form (save, print, export, pattern, close): a menu item's,
// and a keyboard shortcut's once the menus have them.
bool ReadsWholeForm(uint32 code) {
    switch (code) {
    case MSG_SAVE:
    case MSG_PRINT_ORIGINAL:
    case MSG_PRINT_COPY:
    case MSG_PRINT_DUPLICATE:
    case MSG_KSEF_EXPORT:
    case MSG_SAVE_AS_PATTERN:
    case MSG_CLOSE_WINDOW:
        return true;
    default:
        return false;
    }
}

// A copy of entry "nr" of the store when it is there and of that kind. The store browser may
// have removed the entry between posting and this window handling the message; such a
// message, or one without "nr", is dropped. The copy is taken under the lock, so the form
// then works on it without holding the lock while it touches its controls.
template <typename Record>
std::optional<Record> StoreEntry(KalmenoApp* app, DataBase& store, BMessage* message) {
    int32 nr = 0;
    if (!message->FindInt32("nr", &nr))
        return std::nullopt;
    Guard guard(app->dataLock);
    if (nr < 0 || nr >= store.count)
        return std::nullopt;
    auto* record = dynamic_cast<Record*>(store.entries[nr]);
    if (record == nullptr)
        return std::nullopt;
    return *record;
}

} // namespace

FakturaWnd::FakturaWnd(BRect frame, KalmenoApp* app, const char* path)
    : BWindow(frame, "Faktura", B_DOCUMENT_WINDOW, 0), application(app) {
    BRect formFrame = frame.OffsetToCopy(0, 0);
    formFrame.top = 21;
    formFrame.right -= 14;
    formFrame.bottom -= 14;
    form = new FakturaView(formFrame, app, path);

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
        for (const MenuEntry& entry : kMenuEntries)
            if (std::string_view(entry.menu) == name)
                menu->AddItem(
                    new BMenuItem(entry.label, new BMessage(entry.command), entry.shortcut));
        // An issued invoice is corrected by a correction invoice, never rewritten.
        if (path != nullptr && std::string_view(name) == "Plik")
            menu->AddItem(new BMenuItem("Korekta…", new BMessage(MSG_KOREKTA)));
        // Last of "Plik", after the items it had before KSeF sending came.
        if (std::string_view(name) == "Plik")
            menu->AddItem(new BMenuItem("Wyślij do KSeF", new BMessage(MSG_KSEF_SEND)));
        bar->AddItem(menu);
    }
    AddChild(bar);

    form->SetupScrolls(0, 0);
    application->FakturaOpened(this);
}

// However the window goes (also when the application closes it without asking), the
// application must not keep it as the current invoice window, a never saved form gives its
// number back when it may, and the launcher, which may be waiting for this window during
// its quit round, hears that it went.
FakturaWnd::~FakturaWnd() {
    application->MakeFakturaInactive(this);
    form->GiveBackNumber();
    application->FakturaClosed(this);
}

void FakturaWnd::MessageReceived(BMessage* message) {
    const uint32 code = message->what;
    if (ReadsWholeForm(code))
        CommitPendingField();
    if (IsRemoveLineCode(code)) {
        form->UsunTowar(RemoveLineIndex(code));
        return;
    }
    switch (code) {
    case MSG_ADD_EMPTY_LINE:
        form->DodajPustyTowar();
        break;
    case MSG_RECALCULATE:
        form->Recalculate();
        break;
    case MSG_FORM_CHANGED:
        form->GetDataFromControls();
        break;
    case MSG_LINE_EDITED: {
        void* row = nullptr;
        if (message->FindPointer("row", &row))
            form->OnLineEdited(row);
        break;
    }
    case MSG_NEW_INVOICE:
        application->ShowNewWindow(nullptr);
        break;
    case MSG_CLOSE_WINDOW:
        if (MayClose()) {
            application->MakeFakturaInactive(this);
            Quit();
        }
        break;
    case MSG_CLOSE_FOR_QUIT:
        if (QuitRequested()) {
            Quit();
        } else {
            BMessage stays(MSG_INVOICE_WINDOW_STAYS);
            stays.AddInt32("window", Token());
            application->launcher.PostMessage(&stays);
        }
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
    case MSG_SAVE_AS_PATTERN:
        form->SaveAsPattern();
        break;
    case MSG_SHOW_GOODS:
        application->ShowTowarDataBase();
        break;
    case MSG_ADD_GOODS:
        AddGoodsFromStore(message);
        break;
    case MSG_SET_BUYER:
        SetBuyerFromStore(message);
        break;
    case MSG_SHOW_CONTRACTORS:
        application->ShowKontrahenciDataBase();
        break;
    case MSG_ABOUT:
        (new AboutWnd(BRect(100, 100, 300, 200)))->Show();
        break;
    case MSG_SHOW_POMOC:
        application->ShowPomoc();
        break;
    case MSG_POSTAL_CODE_1:
        form->OnKodPocztowy(1);
        break;
    case MSG_POSTAL_CODE_2:
        form->OnKodPocztowy(2);
        break;
    case MSG_PAY_CASH:
        form->OnGotowka();
        break;
    case MSG_PAY_CARD:
        form->OnKarta();
        break;
    case MSG_PAY_TRANSFER:
        form->OnPrzelew();
        break;
    case MSG_TERM_EDITED:
        form->OnTerminZmieniony();
        break;
    case MSG_SAVE:
        form->Save();
        break;
    case MSG_UNLOCK:
        form->Unlock();
        break;
    case MSG_KSEF_EXPORT:
        form->ExportKsef();
        break;
    case MSG_KOREKTA:
        // The invoice as its archive file holds it, whatever was changed in the window.
        if (!form->ownFiles.empty())
            KorektaWnd::OpenNew(application, form->ownFiles.front().c_str());
        break;
    case MSG_KSEF_SETTINGS:
        (new KsefUstawieniaDlg())->Show();
        break;
    case MSG_KSEF_SEND:
        form->SendToKsef();
        break;
    case MSG_KSEF_PROGRESS:
        form->OnKsefProgress(message);
        break;
    case MSG_KSEF_DONE:
        form->OnKsefDone(message);
        break;
    default:
        break;
    }
}

// In the application's own quit round no question can be asked (the launcher asks the
// invoice windows before it starts that round): a window with changes not saved then stays
// open, and so does the launcher.
bool FakturaWnd::QuitRequested() {
    CommitPendingField();
    if (be_app != nullptr && be_app->IsQuitting()) {
        if (form->HasUnsavedChanges())
            return false;
    } else if (!MayClose()) {
        return false;
    }
    application->MakeFakturaInactive(this);
    return true;
}

// The focused field's own message is handled first (a postal code then looks its town up).
// The toolkit may also confirm the field by itself as the menu takes the keyboard, and that
// message comes only after this command: so the form is read whole here in any case (a
// locked form holds nothing typed). Each keystroke in a row has already told its row to be
// read again.
void FakturaWnd::CommitPendingField() {
    auto* field = dynamic_cast<BTextControl*>(CurrentFocus());
    if (field != nullptr && field->Message() != nullptr && field->TakeUncommittedEdit()) {
        BMessage commit(*field->Message());
        commit.AddPointer("source", field);
        MessageReceived(&commit);
    }
    if (!form->locked)
        form->GetDataFromControls();
    form->Recalculate();
}

// Enter saves, Escape (or the alert's close box) keeps the window open. A save that fails
// has told the user why; the window then stays, holding the invoice.
bool FakturaWnd::MayClose() {
    if (!form->HasUnsavedChanges())
        return true;
    const std::string text = "Faktura nr " + std::string(form->invoice.number.data) +
                             " ma zmiany, które nie zostały zapisane. Zapisać je przed "
                             "zamknięciem okna?";
    const int32 answer = (new BAlert("Kalmeno", text.c_str(), "Anuluj", "Nie zapisuj", "Zapisz",
                                     B_WIDTH_AS_USUAL, B_WARNING_ALERT))
                             ->Go();
    if (answer == 2)
        return form->Save();
    return answer == 1;
}

void FakturaWnd::WindowActivated(bool active) {
    if (active)
        application->MakeFakturaActive(this);
}

void FakturaWnd::AddTowar(Towar* towar) {
    form->DodajTowar(towar);
}

void FakturaWnd::SetKontrahent(Osoba* osoba) {
    form->SetKontrahent(osoba);
}

void FakturaWnd::AddGoodsFromStore(BMessage* message) {
    std::optional<Towar> goods = StoreEntry<Towar>(application, application->towary, message);
    if (goods)
        AddTowar(&*goods);
}

void FakturaWnd::SetBuyerFromStore(BMessage* message) {
    std::optional<Osoba> buyer = StoreEntry<Osoba>(application, application->kontrahenci, message);
    if (buyer)
        SetKontrahent(&*buyer);
}

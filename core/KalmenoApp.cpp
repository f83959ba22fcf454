#include "core/KalmenoApp.h"

#include "core/Version.h"
#include "data/DataIO.h"
#include "data/EditWindowFactory.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/StoreOperations.h"
#include "data/Towar.h"
#include "editor/FakturaWnd.h"
#include "platform/BMessage.h"
#include "windows/ArchiwumDlg.h"
#include "windows/ConfigDlg.h"
#include "windows/DataBaseWindow.h"
#include "windows/OsobaDlg.h"
#include "windows/TaskWindow.h"
#include "windows/TowarDlg.h"

#include <sys/stat.h>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The three stores that are kept in files.
struct StoreFile {
    DataBase KalmenoApp::*store;
    const char* path;
    unsigned magic;
    const char* title;
};

constexpr StoreFile kStoreFiles[] = {
    {&KalmenoApp::towary, ".kalmeno/towary.dat", Tag("DB_T"), "Towary/Usługi"},
    {&KalmenoApp::kontrahenci, ".kalmeno/kontrahenci.dat", Tag("DB_K"), "Kontrahenci"},
    {&KalmenoApp::kodyPocztowe, ".kalmeno/kodypocztowe.dat", Tag("DB_P"), "Kody Pocztowe"},
};

constexpr unsigned kStoreVersion = 1;

// The handle through which other windows reach the current invoice window; posting through
// it fails harmlessly once that window has closed, and through the empty handle of no window.
BMessenger MessengerOf(FakturaWnd* window) {
    return window != nullptr ? BMessenger(window) : BMessenger();
}

// One store browser is opened at a time (from the launcher and the invoice windows' menus),
// so a browser is referenced and shown before another request can close it. Held while the
// browser is built and shown, which waits for the toolkit thread; that thread never takes it.
std::mutex browserOpening;

// A referenced browser is alive (it clears its reference under the lock before it goes), so
// it can be told to close under the lock with Quit(), which from another thread only posts;
// the new browser is made and shown outside the lock.
void ShowBrowser(KalmenoApp& app, DataBaseWindow*& reference, DataBase& store) {
    std::lock_guard<std::mutex> opening(browserOpening);
    {
        Guard guard(app.dataLock);
        if (reference != nullptr)
            reference->Quit();
        reference = nullptr;
    }
    auto* browser = new DataBaseWindow(&store);
    {
        Guard guard(app.dataLock);
        reference = browser;
    }
    browser->Show();
}

} // namespace

KalmenoApp::KalmenoApp()
    : BApplication(KALMENO_SIGNATURE), currentFaktura(nullptr), towaryWindow(nullptr),
      kontrahenciWindow(nullptr), printSettings(nullptr) {
    // An existing directory stays as it is; one that cannot be made shows later as files
    // that cannot be opened.
    mkdir(".kalmeno", 0777);
    mkdir(".kalmeno/archiwum", 0777);

    // Towar::GetEditWindow and Osoba::GetEditWindow make these dialogs from now on.
    SetTowarEditWindowMaker([](Towar* towar) -> BWindow* { return new TowarDlg(towar); });
    SetOsobaEditWindowMaker([](Osoba* osoba) -> BWindow* { return new OsobaDlg(osoba); });

    towary.prototype = new Towar();
    kontrahenci.prototype = new Osoba();
    kodyPocztowe.prototype = new KodPocztowy();
    for (const StoreFile& file : kStoreFiles) {
        DataBase& store = this->*file.store;
        store.link = &usuniete;
        store.LoadFromFile(file.path, file.magic);
        store.title = file.title;
    }
    config.LoadFromFile();

    (new TaskWindow())->Show();
}

// The launcher saves before the application asks the other windows to close, and a window may
// still write while it closes (a goods dialog applies its edits) or have typing of its own not
// yet handled: so everything is saved once more here, when every window is gone. No window
// thread is left to share the data with, so this, on the toolkit thread, takes no lock. Then
// the members go in reverse order: the configuration, the three stores, and last the
// removed-entries store with every entry moved into it, which windows may have used until now.
KalmenoApp::~KalmenoApp() {
    WriteFiles();
    delete printSettings;
}

bool KalmenoApp::SaveAllData() {
    Guard guard(dataLock);
    return WriteFiles();
}

bool KalmenoApp::WriteFiles() {
    bool saved = true;
    for (const StoreFile& file : kStoreFiles)
        saved = (this->*file.store).SaveToFile(file.path, file.magic, kStoreVersion) && saved;
    return config.SaveToFile() && saved;
}

void KalmenoApp::DodajTowarDoBazy(const Towar& goods) {
    Guard guard(dataLock);
    ::DodajTowarDoBazy(towary, goods);
}

void KalmenoApp::DodajKontrahentaDoBazy(const Osoba& contractor) {
    Guard guard(dataLock);
    ::DodajKontrahentaDoBazy(kontrahenci, contractor);
}

void KalmenoApp::DodajKod(const KLString& code, const KLString& town) {
    Guard guard(dataLock);
    ::DodajKod(kodyPocztowe, code, town);
}

bool KalmenoApp::ZnajdzKod(const KLString& code, KLString& town) {
    Guard guard(dataLock);
    return ::ZnajdzKod(kodyPocztowe, code, town);
}

// Made and shown outside the lock: building a window waits for the toolkit thread. The form
// takes its number under the lock itself.
void KalmenoApp::ShowNewWindow(const char* path) {
    (new FakturaWnd(BRect(180, 60, 880, 500), this, path))->Show();
}

void KalmenoApp::ShowTowarDataBase() {
    ShowBrowser(*this, towaryWindow, towary);
}

void KalmenoApp::ShowKontrahenciDataBase() {
    ShowBrowser(*this, kontrahenciWindow, kontrahenci);
}

void KalmenoApp::OnHideDataBase(DataBaseWindow* window) {
    Guard guard(dataLock);
    if (window == towaryWindow)
        towaryWindow = nullptr;
    if (window == kontrahenciWindow)
        kontrahenciWindow = nullptr;
}

// Made outside the lock: building a window waits for the toolkit thread.
void KalmenoApp::ShowConfig() {
    (new ConfigDlg())->Show();
}

// Not registered: each call opens a further archive window. Made outside the lock, like the
// configuration dialog.
void KalmenoApp::ShowArchiwum() {
    (new ArchiwumDlg())->Show();
}

void KalmenoApp::MakeFakturaActive(FakturaWnd* window) {
    Guard guard(dataLock);
    currentFaktura = window;
    currentFakturaMessenger = MessengerOf(window);
}

void KalmenoApp::MakeFakturaInactive(FakturaWnd* window) {
    Guard guard(dataLock);
    if (window == currentFaktura) {
        currentFaktura = nullptr;
        currentFakturaMessenger = BMessenger();
    }
}

FakturaWnd* KalmenoApp::GetCurrentFaktura() {
    Guard guard(dataLock);
    return currentFaktura;
}

bool KalmenoApp::PostToCurrentFaktura(const BMessage* message) {
    BMessenger target;
    {
        Guard guard(dataLock);
        target = currentFakturaMessenger;
    }
    return target.PostMessage(message);
}

KalmenoApp* Kalmeno() {
    return static_cast<KalmenoApp*>(be_app);
}

#include "core/KalmenoApp.h"

#include "core/AtomicFile.h"
#include "core/CommandCodes.h"
#include "core/Version.h"
#include "data/DataIO.h"
#include "data/DataSaver.h"
#include "data/EditWindowFactory.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/StoreOperations.h"
#include "data/Towar.h"
#include "editor/FakturaWnd.h"
#include "editor/KorektaWnd.h"
#include "invoice/Korekta.h"
#include "kopia/KopiaZapasowa.h"
#include "platform/BAlert.h"
#include "platform/BMessage.h"
#include "windows/ArchiwumDlg.h"
#include "windows/ConfigDlg.h"
#include "windows/DataBaseWindow.h"
#include "windows/KopiaDlg.h"
#include "windows/KsefWatek.h"
#include "windows/OsobaDlg.h"
#include "windows/PomocWnd.h"
#include "windows/TaskWindow.h"
#include "windows/TowarDlg.h"
#include "windows/ZestawienieWnd.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Runs the jobs at the same time and returns when all are done; a job whose thread cannot be
// started runs here instead.
void InParallel(std::initializer_list<std::function<void()>> jobs) {
    std::vector<std::thread> threads;
    const std::function<void()>* here = nullptr;
    for (const std::function<void()>& job : jobs) {
        if (!here) {
            here = &job; // the first job runs on the calling thread
            continue;
        }
        try {
            threads.emplace_back(job);
        } catch (const std::system_error&) {
            job();
        }
    }
    if (here)
        (*here)();
    for (std::thread& thread : threads)
        thread.join();
}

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
    : BApplication(KALMENO_SIGNATURE, false), currentFaktura(nullptr), towaryWindow(nullptr),
      kontrahenciWindow(nullptr), printSettings(nullptr), folder(".kalmeno"),
      ownsFolder(false), leaveAlone{false, false, false, false} {
    // An existing directory stays as it is; one that cannot be made shows later as files
    // that cannot be opened.
    mkdir(".kalmeno", 0777);
    // Two copies on one folder would each write their own stores and configuration at exit,
    // the last one silently throwing away what the other wrote, and both would hand out the
    // same invoice numbers. A folder the user may only read is locked all the same (see
    // DataFolder::Lock) and opens; its saves then fail, each telling the user.
    if (!folder.Lock()) {
        OpenDisplay();
        (new BAlert("Kalmeno", folder.LockFailure().c_str(), "OK", nullptr, nullptr,
                    B_WIDTH_AS_USUAL, B_STOP_ALERT))
            ->Go();
        return;
    }
    ownsFolder = true;
    mkdir(".kalmeno/archiwum", 0777);
    // What a save killed midway left; the rename that ends a save never happened, so the
    // file it was meant for is whole in its previous version. Removed beside the start-up:
    // the folder stays locked until it is done, and saves wait for it (TemporariesLock).
    try {
        leftoverRemoval = std::thread([this] { folder.RemoveLeftoverTemporaries(); });
    } catch (const std::system_error&) {
        folder.RemoveLeftoverTemporaries();
    }

    // Towar::GetEditWindow and Osoba::GetEditWindow make these dialogs from now on.
    SetTowarEditWindowMaker([](Towar* towar) -> BWindow* { return new TowarDlg(towar); });
    SetOsobaEditWindowMaker([](Osoba* osoba) -> BWindow* { return new OsobaDlg(osoba); });

    towary.prototype = new Towar();
    kontrahenci.prototype = new Osoba();
    kodyPocztowe.prototype = new KodPocztowy();
    for (const StoreFile& file : kStoreFiles)
        (this->*file.store).link = &usuniete;
    LoadFiles();
}

// A damaged file of the program's own kind (cut short, or not holding what it says) loads
// what can be read; before the shut-down save overwrites it, a copy is kept beside it and the
// user is told where. A file that is there but cannot be read (no permission, a read error, a
// FIFO, a device, a directory, a symbolic link) is told too and never written during the run:
// starting empty and saving over it would lose what it holds. A missing or foreign file
// starts empty, as always, and silently.
void KalmenoApp::LoadFiles() {
    std::string damaged;
    auto tell = [&](const std::string& sentence) {
        if (!damaged.empty())
            damaged += "\n\n";
        damaged += sentence;
    };
    const char* const kept = " Program nie zapisze tego pliku, dopóki działa.";
    const char* const keptConfig =
        " Program nie zapisze tego pliku, a nowej faktury nie da się zapisać, dopóki "
        "konfiguracji nie będzie można zapisać: usuń przyczynę, a program spróbuje ponownie "
        "przy następnym numerze faktury.";
    auto leave = [&](const char* path, int index, const std::string& why) {
        leaveAlone[index] = true;
        leftAloneWhy[index] = why;
        tell(std::string("Plik ") + path + " " + why + "." + (index == 3 ? keptConfig : kept));
    };
    auto keep = [&](const char* path, int index) {
        const std::string copy = DataFolder::KeepDamagedCopy(path);
        if (!copy.empty())
            tell(std::string("Plik ") + path +
                 " jest uszkodzony i nie dał się wczytać w całości. Jego kopię zachowano jako " +
                 copy + ".");
        else
            leave(path, index, "jest uszkodzony, a jego kopii nie udało się zachować");
    };
    auto unreadable = [&](const char* path, int index) {
        leave(path, index,
              "jest, ale nie da się go odczytać (" + DataFolder::UnreadableReason(path) + ")");
    };
    // The four files are independent of one another and of the display, and no window thread
    // exists yet: so they load on threads of their own while this thread connects to the
    // display, which the first window needs.
    FileState states[4];
    auto load = [this, &states](int index) {
        const StoreFile& file = kStoreFiles[index];
        states[index] = (this->*file.store).LoadFromFile(file.path, file.magic);
    };
    InParallel({[&] { OpenDisplay(); }, [&] { load(0); }, [&] { load(1); },
                [&] {
                    load(2);
                    states[3] = config.Read(KLConfig::FileName);
                }});
    for (int index = 0; index < 4; ++index) {
        const char* path = index < 3 ? kStoreFiles[index].path : KLConfig::FileName;
        if (index < 3)
            (this->*kStoreFiles[index].store).title = kStoreFiles[index].title;
        if (states[index] == FileState::Damaged)
            keep(path, index);
        else if (states[index] == FileState::Unreadable)
            unreadable(path, index);
    }

    auto* task = new TaskWindow();
    launcher = BMessenger(task);
    task->Show();
    if (!damaged.empty())
        (new BAlert("Kalmeno", damaged.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_WARNING_ALERT))
            ->Go(nullptr);
    const std::string reminder =
        kopia::Przypomnienie(folder.path, std::time(nullptr), kBackupReminderDays);
    if (!reminder.empty())
        (new BAlert("Kopia zapasowa", reminder.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_INFO_ALERT))
            ->Go(nullptr);
}

// A configuration left alone at start may be written once its cause is gone. The file is
// read again: when it reads whole now (its permission mended), its values are the program's,
// as they would have been at start; when it is gone (moved away), what is in memory is
// written; when it is damaged and a copy of it can be kept now, what it holds is taken. Still
// unreadable, or damaged with no copy to be had, it stays left alone.
bool KalmenoApp::ConfigWritable() {
    if (!leaveAlone[3])
        return true;
    KLConfig found;
    const FileState state = found.Read(KLConfig::FileName);
    switch (state) {
    case FileState::Loaded:
        config = found;
        break;
    case FileState::Missing:
    case FileState::Foreign:
        break;
    case FileState::Damaged:
        if (DataFolder::KeepDamagedCopy(KLConfig::FileName).empty()) {
            leftAloneWhy[3] = "jest uszkodzony, a jego kopii nie udało się zachować";
            return false;
        }
        config = found;
        break;
    case FileState::Unreadable:
        leftAloneWhy[3] = "jest, ale nie da się go odczytać (" +
                          DataFolder::UnreadableReason(KLConfig::FileName) + ")";
        return false;
    }
    leaveAlone[3] = false;
    leftAloneWhy[3].clear();
    written[3].clear();
    return true;
}

KalmenoApp::TakenNumber KalmenoApp::TakeInvoiceNumber() {
    Guard guard(dataLock);
    TakenNumber taken;
    if (!ConfigWritable()) {
        taken.blocked = true;
        taken.why = std::string("plik ") + KLConfig::FileName + " " + leftAloneWhy[3];
        return taken;
    }
    // The configuration never holds a number outside the range (its reader and its dialog
    // refuse one); should it all the same, numbering goes on from the nearest end.
    int number = config.fNum;
    if (!KLConfig::InRange(number))
        number = number < KLConfig::MinNumber ? KLConfig::MinNumber : KLConfig::MaxNumber;
    taken.number = number;
    // After the last number of the range numbering starts again at 1, and the form says that
    // the number must be set anew: a next number beyond eight digits is no number the program
    // can write or read back.
    taken.last = number == KLConfig::MaxNumber;
    config.fNum = taken.last ? KLConfig::MinNumber : number + 1;
    taken.serial = ++numbersTaken;
    int error = 0;
    taken.recorded = config.SaveToFile(KLConfig::FileName, &error);
    if (!taken.recorded)
        taken.why = WriteFailureReason(error);
    return taken;
}

KalmenoApp::TakenNumber KalmenoApp::TakeCorrectionNumber() {
    Guard guard(dataLock);
    TakenNumber taken;
    if (!ConfigWritable()) {
        taken.blocked = true;
        taken.why = std::string("plik ") + KLConfig::FileName + " " + leftAloneWhy[3];
        return taken;
    }
    int number = config.kNum;
    if (!KLConfig::InRange(number))
        number = number < KLConfig::MinNumber ? KLConfig::MinNumber : KLConfig::MaxNumber;
    taken.number = number;
    taken.last = number == KLConfig::MaxNumber;
    config.kNum = taken.last ? KLConfig::MinNumber : number + 1;
    int error = 0;
    taken.recorded = config.SaveToFile(KLConfig::FileName, &error);
    if (!taken.recorded)
        taken.why = WriteFailureReason(error);
    return taken;
}

bool KalmenoApp::GiveBackCorrectionNumber(int number) {
    Guard guard(dataLock);
    const int after = number == KLConfig::MaxNumber ? KLConfig::MinNumber : number + 1;
    if (!KLConfig::InRange(number) || config.kNum != after || !ConfigWritable())
        return false;
    config.kNum = number;
    return config.SaveToFile(KLConfig::FileName);
}

// Should the write fail, the file keeps the later number: after a crash that leaves only a
// gap, never a number handed out twice.
bool KalmenoApp::GiveBackInvoiceNumber(int number, unsigned long long serial,
                                       const char* archivedAs) {
    Guard guard(dataLock);
    const int after = number == KLConfig::MaxNumber ? KLConfig::MinNumber : number + 1;
    if (serial == 0 || serial != numbersTaken || config.fNum != after || !ConfigWritable())
        return false;
    std::error_code ignored;
    if (archivedAs != nullptr &&
        std::filesystem::exists(std::filesystem::symlink_status(archivedAs, ignored)))
        return false;
    config.fNum = number;
    --numbersTaken;
    config.SaveToFile(KLConfig::FileName);
    return true;
}

bool KalmenoApp::MayWriteConfig() {
    Guard guard(dataLock);
    return ConfigWritable();
}

std::string KalmenoApp::LeftAloneNotice() {
    Guard guard(dataLock);
    std::string notice;
    for (int index = 0; index < 4; ++index) {
        if (!leaveAlone[index])
            continue;
        const char* path = index < 3 ? kStoreFiles[index].path : KLConfig::FileName;
        if (!notice.empty())
            notice += "\n";
        notice += std::string("Plik ") + path + " nie został zapisany: " + leftAloneWhy[index] +
                  ". Zmiany w nim z tej sesji nie zostaną zachowane.";
    }
    return notice;
}

// The launcher saves before the application asks the other windows to close, and a window may
// still write while it closes (a goods dialog applies its edits) or have typing of its own not
// yet handled: so what changed since is saved once more here, when every window is gone. No
// window thread is left to share the data with, so this, on the toolkit thread, takes no lock.
// Then the members go in reverse order: the lock of the data folder, the configuration, the
// three stores, and last the removed-entries store with every entry moved into it, which
// windows may have used until now. A copy that found another one running on its folder writes
// nothing.
KalmenoApp::~KalmenoApp() {
    WaitForLeftoverRemoval();
    // A transfer under way ends; what KSeF said so far is in the state files already.
    ksefThread.reset();
    if (ownsFolder)
        WriteFiles();
    delete printSettings;
}

KsefWatek* KalmenoApp::Ksef() {
    Guard guard(dataLock);
    if (!ksefThread)
        ksefThread = std::make_unique<KsefWatek>();
    return ksefThread.get();
}

bool KalmenoApp::SaveAllData() {
    Guard guard(dataLock);
    return WriteFiles();
}

void KalmenoApp::WaitForLeftoverRemoval() {
    if (leftoverRemoval.joinable())
        leftoverRemoval.join();
}

bool KalmenoApp::OwnsDataFolder() const {
    return ownsFolder;
}

// Each file's bytes are made in memory and written only when they differ from what this run
// wrote last; the first save writes every file. A file that failed is tried again next time.
// The files are made and written side by side, each on a thread of its own: the caller keeps
// every other thread away from the data meanwhile, and each thread only reads its own store
// (or the configuration) and writes its own slot of `written`.
bool KalmenoApp::WriteFiles() {
    if (!ownsFolder)
        return false;
    bool saved[4] = {true, true, true, true};
    auto write = [&](int index, DataSaver& saver, unsigned magic, unsigned version,
                     const char* path) {
        std::string bytes;
        if (!saver.SaveToMemory(magic, version, bytes)) {
            saved[index] = false;
            return;
        }
        if (!written[index].empty() && bytes == written[index])
            return;
        if (saver.SaveToFile(magic, version, path))
            written[index] = std::move(bytes);
        else
            saved[index] = false;
    };
    auto store = [&](int index) {
        if (leaveAlone[index])
            return;
        const StoreFile& file = kStoreFiles[index];
        DataSaver saver;
        (this->*file.store).SaveTo(saver);
        write(index, saver, file.magic, kStoreVersion, file.path);
    };
    InParallel({[&] { store(0); }, [&] { store(1); }, [&] { store(2); },
                [&] {
                    if (!ConfigWritable())
                        return;
                    DataSaver saver;
                    config.SaveTo(saver);
                    write(3, saver, KLConfig::Magic, KLConfig::Version, KLConfig::FileName);
                }});
    return saved[0] && saved[1] && saved[2] && saved[3];
}

void KalmenoApp::DodajTowarDoBazy(const Towar& goods) {
    Guard guard(dataLock);
    ::DodajTowarDoBazy(towary, goods);
}

void KalmenoApp::DodajTowaryDoBazy(const std::vector<const Towar*>& goods) {
    Guard guard(dataLock);
    ::DodajTowaryDoBazy(towary, goods);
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
    // A correction invoice of the archive opens in its own window, locked.
    if (path != nullptr && Korekta::IsKorektaFile(path)) {
        KorektaWnd::OpenSaved(this, path);
        return;
    }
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

void KalmenoApp::ShowZestawienie() {
    (new ZestawienieWnd())->Show();
}

void KalmenoApp::ShowKopia() {
    (new KopiaDlg())->Show();
}

void KalmenoApp::ShowPomoc() {
    (new PomocWnd())->Show();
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

void KalmenoApp::FakturaOpened(FakturaWnd* window) {
    Guard guard(dataLock);
    openFaktury.push_back({window->Token(), BMessenger(window)});
}

void KalmenoApp::FakturaClosed(FakturaWnd* window) {
    const int32 token = window->Token();
    {
        Guard guard(dataLock);
        std::erase_if(openFaktury,
                      [token](const OpenFaktura& open) { return open.token == token; });
    }
    BMessage closed(MSG_INVOICE_WINDOW_CLOSED);
    closed.AddInt32("window", token);
    launcher.PostMessage(&closed);
}

std::vector<KalmenoApp::OpenFaktura> KalmenoApp::OpenFaktury() {
    Guard guard(dataLock);
    return openFaktury;
}

KalmenoApp* Kalmeno() {
    return static_cast<KalmenoApp*>(be_app);
}

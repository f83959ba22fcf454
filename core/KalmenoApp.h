#pragma once

#include "core/KLConfig.h"
#include "core/KLString.h"
#include "data/DataBase.h"
#include "data/DataFolder.h"
#include "platform/BApplication.h"
#include "platform/BMessenger.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BMessage;
class DataBaseWindow;
class FakturaWnd;
class KsefWatek;
class Osoba;
class Towar;

// The application object: owns for the whole run what outlives a window (the four stores, the
// configuration, the print settings) and keeps the window registry through which the windows
// open and find one another.
//
// Every window runs its own thread, and all of them share the stores, the configuration and
// the registry. `dataLock` serialises that sharing:
//  - it is held for every store operation, every walk over a store's entries, every read or
//    write of the configuration and every use of the registry references;
//  - it is held for a whole operation, so that what belongs together stays together (taking
//    the next invoice number and increasing it is one operation); it is recursive, so a whole
//    operation may call the store operations below;
//  - window threads take it; the toolkit thread never does (start-up and the last save in the
//    destructor run there while no window thread exists);
//  - it is never held while waiting for another thread: no window is created, shown or locked
//    and no control is touched while holding it (those wait for the toolkit thread); posting
//    a message, which never waits, is fine.
class KalmenoApp : public BApplication {
public:
    KalmenoApp();
    ~KalmenoApp() override;
    KalmenoApp(const KalmenoApp&) = delete;
    KalmenoApp& operator=(const KalmenoApp&) = delete;

    // Writes the three stores and the configuration to their files, whole. The first call
    // writes every file; a later call (the launcher's close path runs twice, then the
    // destructor's last save) writes only a file whose contents changed since. True when
    // every file is on disk as it is in memory.
    bool SaveAllData();

    // False when another copy of the program runs on this data folder, or the folder cannot
    // be used (it is a file, it cannot be entered): this copy told the user why, loaded
    // nothing, opened no window and writes nothing; main ends it at once.
    bool OwnsDataFolder() const;

    // Waits until the temporaries a killed save left are removed. The removal runs beside the
    // start-up (it reads the whole archive folder, which with thousands of invoices would
    // hold up the launcher), and every save waits for it by itself.
    void WaitForLeftoverRemoval();

    // A new invoice's number, taken from the configuration and recorded in its file at once.
    struct TakenNumber {
        int number = 0;                // 0: none was taken (blocked)
        bool recorded = false;         // the configuration file holds the next number
        bool blocked = false;          // the configuration cannot be written (see ConfigBlocked)
        bool last = false;             // it was the last number of the range: numbering starts at 1
        std::string why;               // blocked or not recorded: why, in the user's words
        unsigned long long serial = 0; // how many numbers this run had taken, this one included
    };
    // A configuration file that could not be read at start, or was damaged and no copy of it
    // could be kept, is not written over, so no number can be recorded: none is taken then.
    // Each call looks again whether the cause is gone (the file readable again, or moved
    // away), so the user can mend it and go on.
    TakenNumber TakeInvoiceNumber();
    // A number taken by a form that closes without ever having been saved goes back to the
    // configuration (written at once, as when it was taken) when no later number has been
    // taken since (`serial` is still the last take) and the counter still stands where that
    // take left it; so no number is ever handed out twice. An invoice already in the archive
    // under the number's text (`archivedAs`: another form may have been given that number by
    // hand) keeps it used up. True when the number went back.
    bool GiveBackInvoiceNumber(int number, unsigned long long serial, const char* archivedAs);
    // The correction invoices' own series (KLConfig::kNum), with the same safety: taken and
    // written at once, none taken while the configuration may not be written, given back by
    // a correction never saved only while no later one was taken.
    TakenNumber TakeCorrectionNumber();
    bool GiveBackCorrectionNumber(int number);

    // Whether the configuration file may be written now (see TakeInvoiceNumber): false while
    // it is left as it was found at start. Every writer of the configuration asks first.
    bool MayWriteConfig();

    // The data files left as they were found at start (unreadable, or damaged with no copy
    // kept) that the shut-down save therefore did not write, one sentence each; empty when
    // there are none.
    std::string LeftAloneNotice();

    // What saving an invoice and the contractor dialog teach the stores, and the town lookup.
    void DodajTowarDoBazy(const Towar& goods);
    // All the goods of an invoice at once (one walk over the store).
    void DodajTowaryDoBazy(const std::vector<const Towar*>& goods);
    void DodajKontrahentaDoBazy(const Osoba& contractor);
    void DodajKod(const KLString& code, const KLString& town);
    bool ZnajdzKod(const KLString& code, KLString& town);

    // The window registry. Each runs in the thread of the window that calls it.
    void ShowNewWindow(const char* path);
    void ShowTowarDataBase();
    void ShowKontrahenciDataBase();
    void OnHideDataBase(DataBaseWindow* window);
    void ShowConfig();
    void ShowArchiwum();
    // A new window of the sales register; not registered, as the archive window is not.
    void ShowZestawienie();
    // The backup window ("Kopia zapasowa"); not registered either.
    void ShowKopia();
    // The guide, "Jak korzystać z programu"; each call opens one more, as "O programie" does.
    void ShowPomoc();
    // A backup older than this many days (or none, the folder in use that long) is told at
    // start.
    static constexpr int kBackupReminderDays = 30;
    void MakeFakturaActive(FakturaWnd* window);
    void MakeFakturaInactive(FakturaWnd* window);
    // The current invoice window, to compare with or to test for none; it may close at any
    // moment, so it is reached only through PostToCurrentFaktura.
    FakturaWnd* GetCurrentFaktura();
    // Posts to the current invoice window through its messenger: false, and nothing done,
    // when there is none or it has closed meanwhile. The one safe way to reach that window
    // from another window's thread.
    bool PostToCurrentFaktura(const BMessage* message);
    // Every open invoice window, in the order they were made: the launcher asks each in turn
    // before the program ends. The windows enter and leave the list themselves; the one that
    // leaves tells the launcher (MSG_INVOICE_WINDOW_CLOSED).
    struct OpenFaktura {
        int32 token;
        BMessenger messenger;
    };
    void FakturaOpened(FakturaWnd* window);
    void FakturaClosed(FakturaWnd* window);
    std::vector<OpenFaktura> OpenFaktury();
    // The program's one KSeF thread, started when first asked for; any window thread.
    KsefWatek* Ksef();

    std::recursive_mutex dataLock;

    FakturaWnd* currentFaktura;
    BMessenger currentFakturaMessenger; // fails harmlessly once that window has closed
    DataBaseWindow* towaryWindow;
    DataBaseWindow* kontrahenciWindow;
    DataBase usuniete; // receives the entries removed from the stores below; never saved
    DataBase towary;
    DataBase kontrahenci;
    DataBase kodyPocztowe;
    KLConfig config;
    BMessage* printSettings; // the page set-up of the first print of the run
    BMessenger launcher;     // set before any other window exists

private:
    // The shut-down save itself; the caller makes sure no other thread uses the data.
    bool WriteFiles();
    // Start-up for the copy that holds the data folder: loads the stores and the
    // configuration, keeping a copy of any damaged file and telling the user about it.
    void LoadFiles();
    // Under the data lock: whether the configuration may be written now; a configuration
    // left alone is looked at again (see TakeInvoiceNumber).
    bool ConfigWritable();

    std::unique_ptr<KsefWatek> ksefThread; // made under dataLock, ended first at shut-down
    DataFolder folder;                     // locked for the whole run
    bool ownsFolder;
    std::thread leftoverRemoval;
    // Per file (the three stores, then the configuration): the bytes last written, so that a
    // later save writes only what changed; and whether the file is left as it is (it could
    // not be read, or it is damaged and no copy of it could be kept: it is not overwritten),
    // with why.
    std::string written[4];
    bool leaveAlone[4];
    std::string leftAloneWhy[4];
    std::vector<OpenFaktura> openFaktury;
    // Invoice numbers taken from the configuration in this run, less those given back.
    unsigned long long numbersTaken = 0;
};

// The application object of the running program.
KalmenoApp* Kalmeno();

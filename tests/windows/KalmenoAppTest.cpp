// The program from start-up to shut-down: what it makes and loads when it starts, what it
// writes when it quits, and the lock that serialises the window threads' use of its data.

#include "tests/windows/KalmenoRun.h"

#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "platform/BButton.h"

#include <sys/stat.h>
#include <utime.h>

#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kGoodsFile = ".kalmeno/towary.dat";
const std::string kContractorsFile = ".kalmeno/kontrahenci.dat";
const std::string kPostalFile = ".kalmeno/kodypocztowe.dat";
const std::string kConfigFile = ".kalmeno/config.dat";

// A store file as the program writes it: the entry count, then the records.
std::string StoreFile(const char (&magic)[5], const std::vector<std::string>& records) {
    std::string body = Word(unsigned(records.size()));
    for (const std::string& record : records)
        body += record;
    return DataFile(magic, 1, body);
}

const std::string kPapier = GoodsRecord("Papier A4", "12,50", "szt.", "22");
const std::string kUsluga = GoodsRecord("Usługa ksero", "0,30", "szt.", "zw");
const std::string kKowalski = ContractorRecord("Firma Kowalski", "Kraków");
const std::string kKrakow = PostalRecord("30-001", "Kraków");
const std::string kWarszawa = PostalRecord("00-950", "Warszawa");

ConfigValues SampleConfig() {
    ConfigValues v;
    v.fNum = 12;
    v.texts[0] = "Zakład Usługowy Łódź";
    v.texts[1] = "ul. Piotrkowska 1";
    v.texts[7] = "Łódź";
    v.switches[3] = 0;
    return v;
}

void WriteSampleData() {
    fs::create_directory(".kalmeno");
    WriteFile(kGoodsFile, StoreFile("DB_T", {kPapier, kUsluga}));
    WriteFile(kContractorsFile, StoreFile("DB_K", {kKowalski}));
    WriteFile(kPostalFile, StoreFile("DB_P", {kKrakow, kWarszawa}));
    WriteFile(kConfigFile, ConfigFile(SampleConfig()));
}

std::vector<std::string> Names(DataBase& store) {
    std::vector<std::string> names;
    for (int i = 0; i < store.count; ++i)
        names.push_back(store.entries[i] ? store.entries[i]->GetName().data : "(null)");
    return names;
}

// The modification time of a file, to tell a rewritten file from one left alone.
time_t ModifiedAt(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

void MakeOld(const std::string& path) {
    const utimbuf longAgo{946684800, 946684800}; // 2000-01-01
    utime(path.c_str(), &longAgo);
}

bool PressWyjscie(KalmenoRun& program) {
    return harness::Click(harness::FindView(program.Launcher(), "wyjscie"));
}

class KalmenoAppTest : public ::testing::Test {
protected:
    ScratchWorkingDirectory directory;
};

TEST_F(KalmenoAppTest, FirstStartInAnEmptyDirectoryMakesTheDirectoriesAndStartsEmpty) {
    KalmenoRun program;
    KalmenoApp* app = program.app;

    EXPECT_TRUE(fs::is_directory(".kalmeno"));
    EXPECT_TRUE(fs::is_directory(".kalmeno/archiwum"));
    {
        DataGuard guard(app->dataLock);
        struct Expected {
            DataBase* store;
            const char* title;
        };
        for (const Expected& e :
             {Expected{&app->towary, "Towary/Usługi"}, Expected{&app->kontrahenci, "Kontrahenci"},
              Expected{&app->kodyPocztowe, "Kody Pocztowe"}}) {
            EXPECT_EQ(e.store->count, 0) << e.title;
            EXPECT_STREQ(e.store->title.data, e.title);
            EXPECT_EQ(e.store->link, &app->usuniete) << e.title;
            EXPECT_NE(e.store->prototype, nullptr) << e.title;
        }
        EXPECT_NE(dynamic_cast<Towar*>(app->towary.prototype), nullptr);
        EXPECT_NE(dynamic_cast<Osoba*>(app->kontrahenci.prototype), nullptr);
        EXPECT_NE(dynamic_cast<KodPocztowy*>(app->kodyPocztowe.prototype), nullptr);
        EXPECT_EQ(app->usuniete.count, 0);
        EXPECT_EQ(app->usuniete.link, nullptr);
        EXPECT_EQ(app->usuniete.prototype, nullptr);

        const KLConfig& config = app->config;
        EXPECT_EQ(config.fNum, 1);
        for (const KLString* text : {&config.sNaz, &config.sAdr, &config.sKdP, &config.sMia,
                                     &config.sNID, &config.sBnk, &config.sKnt, &config.fMie})
            EXPECT_EQ(text->length, 0);
        EXPECT_EQ(config.dTow, 1);
        EXPECT_EQ(config.dKon, 1);
        EXPECT_EQ(config.dKod, 1);
        EXPECT_EQ(config.uKod, 1);
        EXPECT_EQ(app->printSettings, nullptr);
    }
    EXPECT_EQ(app->GetCurrentFaktura(), nullptr);

    // Nothing is written before the program quits.
    EXPECT_FALSE(fs::exists(kGoodsFile));
    EXPECT_FALSE(fs::exists(kConfigFile));

    const std::vector<BWindow*> windows = harness::Windows();
    ASSERT_EQ(windows.size(), 1u) << "the launcher is the only window";
    BWindow* launcher = windows[0];
    EXPECT_EQ(launcher->Title(), "Kalmeno 0.6.1");
    EXPECT_FALSE(launcher->IsHidden());
    EXPECT_EQ(launcher->Frame(), BRect(20, 60, 160, 230));
    EXPECT_EQ(launcher->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(launcher->Feel(), B_NORMAL_WINDOW_FEEL);
    EXPECT_EQ(launcher->Flags(), 0x52u);
}

TEST_F(KalmenoAppTest, StartWithExistingFilesLoadsThemAndLeavesTheDirectoriesAlone) {
    WriteSampleData();
    fs::create_directory(".kalmeno/archiwum");
    WriteFile(".kalmeno/archiwum/fvat_00001_2026.fvt", "zostaje");
    chmod(".kalmeno", 0750);

    KalmenoRun program;
    KalmenoApp* app = program.app;

    struct stat info {};
    ASSERT_EQ(stat(".kalmeno", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    EXPECT_EQ(ReadFile(".kalmeno/archiwum/fvat_00001_2026.fvt"), "zostaje");

    DataGuard guard(app->dataLock);
    const std::string blanks30(30, ' ');
    EXPECT_EQ(Names(app->towary),
              (std::vector<std::string>{
                  "Papier A4" + blanks30 + "(cena netto: 12,50 zł, VAT: 22, j.m: szt.)",
                  "Usługa ksero" + blanks30 + "(cena netto: 0,30 zł, VAT: zw, j.m: szt.)"}));
    EXPECT_EQ(Names(app->kontrahenci),
              (std::vector<std::string>{"Firma Kowalski" + std::string(10, ' ') +
                                        "(Kraków, ul. Długa 5)"}));
    ASSERT_EQ(app->kodyPocztowe.count, 2);
    auto* kod = dynamic_cast<KodPocztowy*>(app->kodyPocztowe.entries[1]);
    ASSERT_NE(kod, nullptr);
    EXPECT_STREQ(kod->code.data, "00-950");
    EXPECT_STREQ(kod->town.data, "Warszawa");

    EXPECT_EQ(app->config.fNum, 12);
    EXPECT_STREQ(app->config.sNaz.data, "Zakład Usługowy Łódź");
    EXPECT_STREQ(app->config.sAdr.data, "ul. Piotrkowska 1");
    EXPECT_STREQ(app->config.fMie.data, "Łódź");
    EXPECT_EQ(app->config.uKod, 0);
    EXPECT_EQ(app->config.dTow, 1);
}

// Each file is rewritten whole from memory, and what was loaded comes back byte for byte.
TEST_F(KalmenoAppTest, QuitWithoutAnyChangeRewritesAllFourFilesWithTheSameContents) {
    WriteSampleData();
    const std::vector<std::string> files = {kGoodsFile, kContractorsFile, kPostalFile, kConfigFile};
    std::vector<std::string> before;
    for (const std::string& file : files) {
        before.push_back(ReadFile(file));
        MakeOld(file);
    }

    KalmenoRun program;
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();

    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i];
        EXPECT_GT(ModifiedAt(files[i]), 946684800) << files[i] << " was not rewritten";
    }
    // The saves leave no temporary files behind.
    int names = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".kalmeno"))
        ++names;
    EXPECT_EQ(names, 5) << "four files and the archive directory";
}

TEST_F(KalmenoAppTest, AStoreFileOfAnotherKindStartsEmptyAndIsOverwrittenAtQuit) {
    WriteSampleData();
    // The goods file holds a contractor store; the postal-code file a configuration.
    WriteFile(kGoodsFile, StoreFile("DB_K", {kKowalski}));
    WriteFile(kPostalFile, ConfigFile(SampleConfig()));

    KalmenoRun program;
    {
        DataGuard guard(program.app->dataLock);
        EXPECT_EQ(program.app->towary.count, 0);
        EXPECT_EQ(program.app->kodyPocztowe.count, 0);
        EXPECT_EQ(program.app->kontrahenci.count, 1) << "the other stores load as usual";
    }
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();

    EXPECT_EQ(ReadFile(kGoodsFile), StoreFile("DB_T", {}));
    EXPECT_EQ(ReadFile(kGoodsFile).size(), 16u);
    EXPECT_EQ(ReadFile(kPostalFile), StoreFile("DB_P", {}));
    EXPECT_EQ(ReadFile(kContractorsFile), StoreFile("DB_K", {kKowalski}));
}

// A removed entry stays alive for the windows that still hold it, but is no longer saved.
TEST_F(KalmenoAppTest, ARemovedEntryIsAbsentFromTheFileAfterQuitAndStaysUsableUntilTheEnd) {
    WriteSampleData();
    KalmenoRun program;
    KalmenoApp* app = program.app;
    Towar* removed = nullptr;
    {
        DataGuard guard(app->dataLock);
        removed = dynamic_cast<Towar*>(app->towary.entries[0]);
        ASSERT_NE(removed, nullptr);
        app->towary.Remove(removed);
        EXPECT_EQ(app->towary.GetIndex(removed), -1);
        EXPECT_EQ(app->usuniete.GetIndex(removed), 0);
        removed->price = Waluta(13.0);
        EXPECT_STREQ(removed->name.data, "Papier A4");
    }
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();

    EXPECT_EQ(ReadFile(kGoodsFile), StoreFile("DB_T", {kUsluga}));
}

// Both ways of closing the launcher take the same path: everything is saved, the application
// quits, the other windows close and the loop returns.
TEST_F(KalmenoAppTest, WyjscieAndTheCloseBoxBothSaveEverythingAndEndTheProgram) {
    struct Case {
        const char* how;
        bool (*close)(KalmenoRun&);
    };
    const Case cases[] = {
        {"Wyjście", PressWyjscie},
        {"close box", [](KalmenoRun& p) { return harness::CloseBox(p.Launcher()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ScratchWorkingDirectory fresh;
        KalmenoRun program;
        KalmenoApp* app = program.app;
        {
            DataGuard guard(app->dataLock);
            app->config.fNum = 42;
            app->config.sNaz = "Hurtownia Żółw";
        }
        Towar goods;
        goods.name = "Zeszyt";
        goods.price = Waluta(2.5);
        goods.unit = "szt.";
        goods.vatRateText = "7";
        app->DodajTowarDoBazy(goods);
        app->DodajKontrahentaDoBazy(Osoba());
        app->DodajKod("31-000", "Kraków");
        // A further window is closed by the application's quit.
        ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "konfiguracja")));
        harness::WaitIdle();
        ASSERT_EQ(harness::Windows().size(), 2u);

        ASSERT_TRUE(c.close(program));
        program.WaitEnded();
        EXPECT_TRUE(harness::Windows().empty());

        KLConfig saved;
        ASSERT_TRUE(saved.LoadFromFile(kConfigFile.c_str()));
        EXPECT_EQ(saved.fNum, 42);
        EXPECT_STREQ(saved.sNaz.data, "Hurtownia Żółw");
        EXPECT_EQ(ReadFile(kGoodsFile),
                  StoreFile("DB_T", {GoodsRecord("Zeszyt", "2,50", "szt.", "7")}));
        EXPECT_EQ(ReadFile(kContractorsFile),
                  StoreFile("DB_K", {Item("oNaz", "") + Item("oAdr", "") + Item("oKod", "") +
                                     Item("oMia", "") + Item("oIDn", "") + Item("oBnk", "") +
                                     Item("oNrK", "") + Code("oEND")}));
        EXPECT_EQ(ReadFile(kPostalFile), StoreFile("DB_P", {PostalRecord("31-000", "Kraków")}));
    }
}

// Like a goods dialog, which applies its edits when the quit closes it: that happens after the
// launcher saved, so the program saves once more when every window is gone.
class WritesWhenClosed : public BWindow {
public:
    WritesWhenClosed()
        : BWindow(BRect(300, 100, 500, 200), "Towar", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
                  0) {}
    bool QuitRequested() override {
        KalmenoApp* app = Kalmeno();
        DataGuard guard(app->dataLock);
        app->config.sMia = "Kraków";
        dynamic_cast<Towar*>(app->towary.entries[0])->name = "Papier A3";
        return true;
    }
};

TEST_F(KalmenoAppTest, WhatAWindowWritesWhileTheQuitClosesItIsSavedToo) {
    WriteSampleData();
    KalmenoRun program;
    (new WritesWhenClosed())->Show();
    harness::WaitIdle();

    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();

    KLConfig saved;
    ASSERT_TRUE(saved.LoadFromFile(kConfigFile.c_str()));
    EXPECT_STREQ(saved.sMia.data, "Kraków");
    EXPECT_EQ(ReadFile(kGoodsFile),
              StoreFile("DB_T", {GoodsRecord("Papier A3", "12,50", "szt.", "22"), kUsluga}));
}

// Saving an invoice asks for every line "add unless the name is there": the test and the add
// must be one operation, or two windows saving at once add the same goods twice.
TEST_F(KalmenoAppTest, StoreOperationsFromManyWindowThreadsAtOnceKeepNamesUnique) {
    KalmenoRun program;
    KalmenoApp* app = program.app;
    constexpr int kThreads = 6;
    constexpr int kNames = 40;
    std::vector<std::thread> windows;
    for (int t = 0; t < kThreads; ++t)
        windows.emplace_back([app, t] {
            for (int round = 0; round < 5; ++round)
                for (int n = 0; n < kNames; ++n) {
                    const int i = (n + t * 7) % kNames;
                    Towar goods;
                    goods.name = ("Towar " + std::to_string(i)).c_str();
                    app->DodajTowarDoBazy(goods);
                    Osoba buyer;
                    buyer.name = ("Firma " + std::to_string(i)).c_str();
                    app->DodajKontrahentaDoBazy(buyer);
                    const std::string code = std::to_string(10000 + i);
                    app->DodajKod(code.c_str(), ("Miasto " + std::to_string(t)).c_str());
                    KLString town;
                    app->ZnajdzKod(code.c_str(), town);
                    // Taking the next invoice number and increasing it is one operation.
                    DataGuard guard(app->dataLock);
                    app->config.fNum++;
                }
            app->SaveAllData();
        });
    for (std::thread& window : windows)
        window.join();

    DataGuard guard(app->dataLock);
    for (DataBase* store : {&app->towary, &app->kontrahenci, &app->kodyPocztowe}) {
        EXPECT_EQ(store->count, kNames) << store->title.data;
        const std::vector<std::string> all = Names(*store);
        const std::set<std::string> names(all.begin(), all.end());
        EXPECT_EQ(names.size(), size_t(kNames)) << store->title.data;
    }
    EXPECT_EQ(app->config.fNum, 1 + kThreads * 5 * kNames);
}

} // namespace

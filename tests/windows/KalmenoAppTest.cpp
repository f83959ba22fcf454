// The program from start-up to shut-down: what it makes and loads when it starts, what it
// writes when it quits, and the lock that serialises the window threads' use of its data.

#include "tests/windows/KalmenoRun.h"

#include "data/DataSaver.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <functional>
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

std::set<std::string> DirectoryNames(const std::string& path) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.insert(entry.path().filename().string());
    return names;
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
    EXPECT_EQ(launcher->Frame(), BRect(20, 60, 160, 290));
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
    EXPECT_EQ(DirectoryNames(".kalmeno"),
              (std::set<std::string>{"archiwum", "config.dat", "kalmeno.lock", "kodypocztowe.dat",
                                     "kontrahenci.dat", "towary.dat"}));
}

// Stores large enough to be loaded in parts side by side, while the other files load beside
// them: every entry is there in the file's order, a file with fewer records than its count is
// still kept as damaged, and what loaded whole is written back byte for byte.
TEST_F(KalmenoAppTest, LargeStoresLoadWholeInOrderAndAreWrittenBackTheSame) {
    // Parts of a thousand records, so that a few thousand make several parts.
    struct PartSize {
        PartSize() : before(DataBase::loadPartRecords) { DataBase::loadPartRecords = 1000; }
        ~PartSize() { DataBase::loadPartRecords = before; }
        const int before;
    } parts;
    const int n = DataBase::loadPartRecords * 3 + 7;
    std::vector<std::string> goods;
    std::vector<std::string> contractors;
    for (int i = 0; i < n; ++i) {
        goods.push_back(
            GoodsRecord("Towar " + std::to_string(i), "1,99", "szt.", i % 2 ? "22" : "7"));
        contractors.push_back(
            ContractorRecord("Firma " + std::to_string(i), i % 3 ? "Kraków" : "Łódź"));
    }
    fs::create_directory(".kalmeno");
    WriteFile(kGoodsFile, StoreFile("DB_T", goods));
    // One record fewer than the count says: damaged, every record there is kept.
    std::string shortOne = StoreFile("DB_K", contractors);
    const std::string lastRecord = contractors.back();
    shortOne.erase(shortOne.size() - lastRecord.size());
    shortOne.replace(8, 4, Word(unsigned(shortOne.size() - 12)));
    WriteFile(kContractorsFile, shortOne);
    WriteFile(kPostalFile, StoreFile("DB_P", {kKrakow, kWarszawa}));
    WriteFile(kConfigFile, ConfigFile(SampleConfig()));
    const std::string goodsBefore = ReadFile(kGoodsFile);

    KalmenoRun program;
    {
        DataGuard guard(program.app->dataLock);
        ASSERT_EQ(program.app->towary.count, n);
        ASSERT_EQ(program.app->kontrahenci.count, n - 1);
        for (int i = 0; i < n; ++i) {
            const Towar* t = dynamic_cast<const Towar*>(program.app->towary.entries[i]);
            ASSERT_NE(t, nullptr) << i;
            ASSERT_EQ(std::string(t->name.data), "Towar " + std::to_string(i));
            ASSERT_EQ(program.app->towary.GetIndex(program.app->towary.entries[i]), i);
        }
        for (int i = 0; i < n - 1; ++i) {
            const Osoba* o = dynamic_cast<const Osoba*>(program.app->kontrahenci.entries[i]);
            ASSERT_NE(o, nullptr) << i;
            ASSERT_EQ(std::string(o->name.data), "Firma " + std::to_string(i));
            ASSERT_EQ(std::string(o->town.data), i % 3 ? "Kraków" : "Łódź");
        }
    }
    BAlert* alert = harness::FindAlert("Kalmeno");
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(harness::AlertText(alert).find(kContractorsFile), std::string::npos);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    harness::WaitIdle();
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();
    EXPECT_EQ(ReadFile(kGoodsFile), goodsBefore);
    bool copyKept = false;
    for (const std::string& name : DirectoryNames(".kalmeno"))
        copyKept = copyKept || name.rfind("kontrahenci.dat.uszkodzony-", 0) == 0;
    EXPECT_TRUE(copyKept) << "the damaged contractor store was not kept";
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
        Osoba buyer;
        buyer.name = "Anna Nowak";
        app->DodajKontrahentaDoBazy(buyer);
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
                  StoreFile("DB_K", {Item("oNaz", "Anna Nowak") + Item("oAdr", "") +
                                     Item("oKod", "") + Item("oMia", "") + Item("oIDn", "") +
                                     Item("oBnk", "") + Item("oNrK", "") + Code("oEND")}));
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

namespace {

const std::vector<std::string> kDataFiles = {kGoodsFile, kContractorsFile, kPostalFile,
                                             kConfigFile};

bool Rewritten(const std::string& path) {
    return ModifiedAt(path) > 946684800;
}

// The launcher's close path runs twice and the destructor saves once more: each file is
// written by the first save only, and a later save writes just the file that changed since.
TEST_F(KalmenoAppTest, ALaterSaveWritesOnlyTheFilesThatChangedSince) {
    WriteSampleData();
    KalmenoRun program;
    KalmenoApp* app = program.app;
    for (const std::string& file : kDataFiles)
        MakeOld(file);
    ASSERT_TRUE(app->SaveAllData());
    for (const std::string& file : kDataFiles)
        EXPECT_TRUE(Rewritten(file)) << file << ": the first save writes every file";

    for (const std::string& file : kDataFiles)
        MakeOld(file);
    ASSERT_TRUE(app->SaveAllData());
    for (const std::string& file : kDataFiles)
        EXPECT_FALSE(Rewritten(file)) << file << " did not change";

    {
        DataGuard guard(app->dataLock);
        app->config.fNum = 77;
        dynamic_cast<Towar*>(app->towary.entries[1])->unit = "godz.";
    }
    ASSERT_TRUE(app->SaveAllData());
    EXPECT_TRUE(Rewritten(kConfigFile));
    EXPECT_TRUE(Rewritten(kGoodsFile));
    EXPECT_FALSE(Rewritten(kContractorsFile));
    EXPECT_FALSE(Rewritten(kPostalFile));

    // A change and its undoing before the next save leave the file as written.
    for (const std::string& file : kDataFiles)
        MakeOld(file);
    app->DodajKod("99-999", "Nowe Miasto");
    {
        DataGuard guard(app->dataLock);
        app->kodyPocztowe.Remove(app->kodyPocztowe.entries[2]);
    }
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();
    for (const std::string& file : kDataFiles)
        EXPECT_FALSE(Rewritten(file)) << file;
    KLConfig saved;
    ASSERT_TRUE(saved.LoadFromFile(kConfigFile.c_str()));
    EXPECT_EQ(saved.fNum, 77);
    EXPECT_EQ(ReadFile(kGoodsFile),
              StoreFile("DB_T", {kPapier, GoodsRecord("Usługa ksero", "0,30", "godz.", "zw")}));
}

// The copies kept of damaged files, by the name "<file>.uszkodzony-YYYYMMDD-HHMMSS".
std::vector<std::string> DamagedCopiesOf(const std::string& file) {
    std::vector<std::string> copies;
    const std::string prefix = fs::path(file).filename().string() + ".uszkodzony-";
    for (const auto& entry : fs::directory_iterator(".kalmeno")) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            copies.push_back(".kalmeno/" + name);
    }
    return copies;
}

bool IsStampedCopyName(const std::string& copy, const std::string& file) {
    const std::string stamp = copy.substr(std::min(copy.size(), file.size() + 12));
    if (copy.compare(0, file.size() + 12, file + ".uszkodzony-") != 0 || stamp.size() != 15 ||
        stamp[8] != '-')
        return false;
    for (size_t i = 0; i < stamp.size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    return true;
}

// A damaged file of the program's own kind loads what can be read; a copy of it, byte for
// byte, is kept beside it before the shut-down save overwrites it, and an alert at start
// names the file and the copy. A foreign file or a missing one behaves as before: no copy, no
// alert.
TEST_F(KalmenoAppTest, ADamagedOwnFileIsKeptAsACopyAndTheUserIsTold) {
    const std::string goods = StoreFile("DB_T", {kPapier, kUsluga});
    const std::string config = ConfigFile(SampleConfig());
    const struct {
        const char* what;
        std::string file;
        std::string bytes;
        bool damaged;
        int fNum; // the next invoice number the program starts with
    } cases[] = {
        {"goods store cut short", kGoodsFile, goods.substr(0, goods.size() - 5), true, 12},
        {"goods store with a count beyond its records", kGoodsFile,
         StoreFile("DB_T", {kPapier}).replace(12, 4, Word(9)), true, 12},
        {"contractor store cut inside its header", kContractorsFile, "DB_K" + Word(1), true, 12},
        {"configuration with an unknown item", kConfigFile,
         DataFile("conf", 1, Code("fNum") + Word(40) + Code("xxxx")), true, 40},
        {"configuration of another version", kConfigFile,
         DataFile("conf", 2, Code("fNum") + Word(40)), true, 1},
        {"goods file of another kind", kGoodsFile, StoreFile("DB_K", {kKowalski}), false, 12},
        {"postal-code file too short to tell", kPostalFile, "DB", false, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchWorkingDirectory fresh;
        WriteSampleData();
        WriteFile(c.file, c.bytes);

        KalmenoRun program;
        BAlert* alert = harness::FindAlert("Kalmeno");
        const std::vector<std::string> copies = DamagedCopiesOf(c.file);
        if (c.damaged) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(IsStampedCopyName(copies[0], c.file)) << copies[0];
            EXPECT_EQ(ReadFile(copies[0]), c.bytes);
            ASSERT_NE(alert, nullptr);
            const std::string text = harness::AlertText(alert);
            EXPECT_NE(text.find(c.file), std::string::npos) << text;
            EXPECT_NE(text.find(copies[0]), std::string::npos) << text;
            EXPECT_NE(text.find("uszkodzony"), std::string::npos) << text;
            ASSERT_TRUE(harness::PressButton(alert, "OK"));
            harness::WaitIdle();
        } else {
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(alert, nullptr);
        }
        {
            DataGuard guard(program.app->dataLock);
            EXPECT_EQ(program.app->config.fNum, c.fNum) << "what was read before the damage";
        }
        ASSERT_TRUE(PressWyjscie(program));
        program.WaitEnded();
        // The file itself was rewritten from memory; the copy stays as it was.
        EXPECT_NE(ReadFile(c.file), c.bytes);
        for (const std::string& copy : DamagedCopiesOf(c.file))
            EXPECT_EQ(ReadFile(copy), c.bytes);
    }
}

TEST_F(KalmenoAppTest, WhatTheDamagedGoodsStoreHeldIsLoadedAndSavedAgain) {
    WriteSampleData();
    const std::string goods = StoreFile("DB_T", {kPapier, kUsluga});
    // The body ends inside the VAT rate of the second record.
    const std::string records = kPapier + kUsluga;
    WriteFile(kGoodsFile, DataFile("DB_T", 1, Word(2) + records.substr(0, records.size() - 5)));
    KalmenoRun program;
    {
        DataGuard guard(program.app->dataLock);
        ASSERT_EQ(program.app->towary.count, 2);
    }
    BAlert* alert = harness::FindAlert("Kalmeno");
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    // The alert holds the launcher until it has closed; a click before that goes nowhere.
    harness::WaitIdle();
    ASSERT_TRUE(PressWyjscie(program));
    program.WaitEnded();
    EXPECT_EQ(ReadFile(kGoodsFile),
              StoreFile("DB_T", {kPapier, GoodsRecord("Usługa ksero", "0,30", "szt.", "")}))
        << "both entries survive with what was read of them";
    const std::vector<std::string> copies = DamagedCopiesOf(kGoodsFile);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]).size(), goods.size() - 5);
}

// A save killed midway leaves its temporary file ("<file>.tmp" and six hexadecimal digits)
// and the previous file whole. The next start removes such files of the program's own files
// and of invoice files, and nothing else.
TEST_F(KalmenoAppTest, LeftoverTemporariesOfKilledSavesAreRemovedAtStart) {
    WriteSampleData();
    fs::create_directory(".kalmeno/archiwum");
    const std::vector<std::string> leftovers = {
        DataSaver::TemporaryName(kGoodsFile, 0x1a2b3c),
        DataSaver::TemporaryName(kConfigFile, 0),
        DataSaver::TemporaryName(kPostalFile, 0xffffff),
        DataSaver::TemporaryName(".kalmeno/archiwum/fvat_00012_2026.fvt", 0x00ff12),
    };
    const std::vector<std::string> others = {
        ".kalmeno/towary.dat.tmp1a2b3",   // one digit short
        ".kalmeno/towary.dat.tmp1A2B3C",  // not the saver's digits
        ".kalmeno/notatki.txt.tmp123456", // not a file of the program
        ".kalmeno/towary.dat.uszkodzony-20260101-120000",
        ".kalmeno/archiwum/fvat_00012_2026.fvt", // the invoice itself
        ".kalmeno/archiwum/faktura.fvt.tmp123456",
        ".kalmeno/archiwum/fvat_00013_2026.fvt.tmp12345g",
    };
    for (const std::string& name : leftovers)
        WriteFile(name, "half a save");
    for (const std::string& name : others)
        WriteFile(name, "keep");

    KalmenoRun program;
    program.app->WaitForLeftoverRemoval();
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (const std::string& name : others)
        EXPECT_EQ(ReadFile(name), "keep") << name;
    DataGuard guard(program.app->dataLock);
    EXPECT_EQ(program.app->towary.count, 2) << "the files themselves load as usual";
}

} // namespace

namespace {

// A data file that is there but cannot be read (here: no regular file; an unreadable one in
// the end-to-end test, as another user) is no missing file: the alert at start names it and
// why, no copy is "kept" of it, the shut-down save does not write it and says so, and it is
// the same kind of file, unchanged, after the run. A link is read no more than it is
// replaced: the file it points to is not taken for the store.
TEST_F(KalmenoAppTest, ADataFileThatCannotBeReadIsToldAndNeverWritten) {
    const std::string goods = StoreFile("DB_T", {kPapier, kUsluga});
    const struct {
        const char* kind;
        std::function<bool(const std::string&)> make;
        const char* told;
    } cases[] = {
        {"a directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0777) == 0; },
         "to jest katalog"},
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
         "to jest potok (FIFO)"},
        {"a device",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         "to jest urządzenie"},
        {"a symbolic link",
         [&goods](const std::string& p) {
             WriteFile("elsewhere.dat", goods);
             return ::symlink("../elsewhere.dat", p.c_str()) == 0;
         },
         "to jest dowiązanie symboliczne"},
    };
    for (const std::string& file : {kGoodsFile, kConfigFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(file + " as " + c.kind);
            ScratchWorkingDirectory fresh;
            WriteSampleData();
            fs::remove(file);
            ASSERT_TRUE(c.make(file));
            struct stat before;
            ASSERT_EQ(::lstat(file.c_str(), &before), 0);

            KalmenoRun program;
            BAlert* alert = harness::FindAlert("Kalmeno");
            ASSERT_NE(alert, nullptr);
            std::string text = harness::AlertText(alert);
            EXPECT_NE(text.find(file + " jest, ale nie da się go odczytać"), std::string::npos)
                << text;
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            EXPECT_NE(text.find("nie zapisze tego pliku"), std::string::npos) << text;
            EXPECT_TRUE(DamagedCopiesOf(file).empty());
            ASSERT_TRUE(harness::PressButton(alert, "OK"));
            harness::WaitIdle();
            {
                DataGuard guard(program.app->dataLock);
                if (file == kGoodsFile)
                    EXPECT_EQ(program.app->towary.count, 0) << "read through the link";
                else
                    EXPECT_EQ(program.app->config.fNum, 1);
            }
            ASSERT_TRUE(PressWyjscie(program));
            harness::WaitIdle();
            alert = harness::FindAlert("Kalmeno");
            ASSERT_NE(alert, nullptr) << "the save did not say the file was not written";
            text = harness::AlertText(alert);
            EXPECT_NE(text.find("Plik " + file + " nie został zapisany"), std::string::npos)
                << text;
            ASSERT_TRUE(harness::PressButton(alert, "OK"));
            program.WaitEnded();
            struct stat after;
            ASSERT_EQ(::lstat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (std::string(c.kind) == "a symbolic link") {
                EXPECT_EQ(ReadFile("elsewhere.dat"), goods);
            }
            // The other files were written as always.
            EXPECT_TRUE(fs::is_regular_file(file == kGoodsFile ? kConfigFile : kGoodsFile));
        }
    }
}

} // namespace

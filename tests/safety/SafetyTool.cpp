// The campaigns' own reader and writer of a data folder, built from the program's own model:
//
//   SafetyTool make FOLDER COUNT   writes the three stores with COUNT entries each and a
//                                  configuration (next number 1) into FOLDER/.kalmeno
//   SafetyTool check FOLDER        loads every data file and every archive file; prints one
//                                  line per file ("loaded", "missing", "foreign", "damaged")
//                                  and "next N" (the configuration's next invoice number);
//                                  ends with 1 when a file did not load whole
//   SafetyTool invoice FILE        prints the number held in the invoice file
//   SafetyTool invoice-make FILE   writes an invoice of today that the KSeF export accepts
//                                  (two lines, valid NIPs), for the print and export runs
//   SafetyTool long FOLDER GOODS BUYER  adds to FOLDER/.kalmeno a goods entry whose name has
//                                  GOODS characters and an archived invoice (00008/2026) whose
//                                  buyer's name has BUYER characters, Polish letters among them
//
// A store holds every entry it had before, so a whole store is told from a cut one by its
// loader, not by a size.

#include "core/KLConfig.h"
#include "data/DataBase.h"
#include "data/DataIO.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "invoice/Faktura.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Store {
    const char* file;
    unsigned magic;
};

const Store kStores[] = {
    {"towary.dat", Tag("DB_T")},
    {"kontrahenci.dat", Tag("DB_K")},
    {"kodypocztowe.dat", Tag("DB_P")},
};

const char* Name(FileState state) {
    switch (state) {
    case FileState::Missing:
        return "missing";
    case FileState::Foreign:
        return "foreign";
    case FileState::Loaded:
        return "loaded";
    case FileState::Damaged:
        return "damaged";
    case FileState::Unreadable:
        return "unreadable";
    }
    return "?";
}

std::string Numbered(const char* stem, int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %05d", stem, i);
    return text;
}

int Make(const std::string& folder, int count) {
    const std::string data = folder + "/.kalmeno";
    mkdir(folder.c_str(), 0777);
    mkdir(data.c_str(), 0777);
    mkdir((data + "/archiwum").c_str(), 0777);

    DataBase goods;
    goods.prototype = new Towar();
    DataBase contractors;
    contractors.prototype = new Osoba();
    DataBase codes;
    codes.prototype = new KodPocztowy();
    for (int i = 0; i < count; ++i) {
        auto* towar = new Towar();
        towar->name = Numbered("Towar łączony", i).c_str();
        towar->price = Waluta(i % 1000, i % 100);
        towar->unit = "szt.";
        towar->vatRateText = "23";
        goods.Add(towar);
        auto* osoba = new Osoba();
        osoba->name = Numbered("Firma Źródło", i).c_str();
        osoba->address = Numbered("ul. Długa", i).c_str();
        osoba->postalCode = "00-950";
        osoba->town = "Warszawa";
        osoba->idNumber = "5260250274";
        contractors.Add(osoba);
        char code[16];
        std::snprintf(code, sizeof code, "%02d-%03d", i / 1000 % 100, i % 1000);
        codes.Add(new KodPocztowy(code, Numbered("Miasto", i).c_str()));
    }
    bool ok = goods.SaveToFile((data + "/towary.dat").c_str(), Tag("DB_T"), 1) &&
              contractors.SaveToFile((data + "/kontrahenci.dat").c_str(), Tag("DB_K"), 1) &&
              codes.SaveToFile((data + "/kodypocztowe.dat").c_str(), Tag("DB_P"), 1);
    KLConfig config;
    config.fNum = 1;
    config.sNaz = "Hurtownia Żak";
    config.sMia = "Kraków";
    ok = ok && config.SaveToFile((data + "/config.dat").c_str());
    if (!ok)
        std::fprintf(stderr, "SafetyTool: cannot write %s\n", data.c_str());
    return ok ? 0 : 1;
}

int Check(const std::string& folder) {
    const std::string data = folder + "/.kalmeno";
    bool whole = true;
    for (const Store& store : kStores) {
        DataBase base;
        base.prototype = store.magic == Tag("DB_T")   ? static_cast<DatabaseEntry*>(new Towar())
                         : store.magic == Tag("DB_K") ? static_cast<DatabaseEntry*>(new Osoba())
                                                      : new KodPocztowy();
        const FileState state = base.LoadFromFile((data + "/" + store.file).c_str(), store.magic);
        std::printf("%s %s %d\n", store.file, Name(state), base.count);
        whole = whole && state == FileState::Loaded;
    }
    KLConfig config;
    const FileState state = config.Read((data + "/config.dat").c_str());
    std::printf("config.dat %s\n", Name(state));
    whole = whole && state == FileState::Loaded;

    std::vector<std::string> invoices;
    if (DIR* listing = opendir((data + "/archiwum").c_str())) {
        while (const dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                invoices.emplace_back(entry->d_name);
        closedir(listing);
    }
    std::sort(invoices.begin(), invoices.end());
    for (const std::string& name : invoices) {
        Faktura faktura;
        const bool loaded = faktura.LoadFromFile((data + "/archiwum/" + name).c_str());
        std::printf("archiwum/%s %s %s\n", name.c_str(), loaded ? "loaded" : "damaged",
                    loaded ? faktura.number.data : "-");
        whole = whole && loaded;
    }
    std::printf("next %d\n", config.fNum);
    return whole ? 0 : 1;
}

int Invoice(const char* path) {
    Faktura faktura;
    if (!faktura.LoadFromFile(path))
        return 1;
    std::printf("%s\n", faktura.number.data);
    return 0;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &local);
    return text;
}

int MakeInvoice(const char* path) {
    Faktura faktura;
    faktura.number = "00007/2026";
    faktura.issueDate = Today().c_str();
    faktura.saleDate = Today().c_str();
    faktura.placeOfIssue = "Kraków";
    faktura.paymentMethod = "Przelew";
    faktura.seller.name = "Hurtownia Żak";
    faktura.seller.address = "ul. Długa 1";
    faktura.seller.postalCode = "30-001";
    faktura.seller.town = "Kraków";
    faktura.seller.idNumber = "5260250274";
    faktura.buyer.name = "Firma Źródło";
    faktura.buyer.address = "ul. Krótka 2";
    faktura.buyer.postalCode = "00-950";
    faktura.buyer.town = "Warszawa";
    faktura.buyer.idNumber = "7740001454";
    const char* names[] = {"Papier A4", "Usługa ksero"};
    for (int i = 0; i < 2; ++i) {
        auto* line = new Sprzedaz();
        line->name = names[i];
        line->price = Waluta(12 + i, 50);
        line->unit = "szt.";
        line->vatRateText = "23";
        line->quantity = Waluta(3 + i, 0);
        line->discount = Waluta(0, 0);
        faktura.lines[faktura.lineCount++] = line;
    }
    faktura.Calculate(true);
    return faktura.SaveToFile(path) ? 0 : 1;
}

// "Zażółć gęślą jaźń " over and over, cut to `characters` characters (not bytes).
std::string LongText(long characters) {
    const char* const phrase[] = {"Z", "a", "ż", "ó", "ł", "ć", " ", "g", "ę",
                                  "ś", "l", "ą", " ", "j", "a", "ź", "ń", " "};
    std::string text;
    for (long i = 0; i < characters; ++i)
        text += phrase[i % 18];
    return text;
}

int MakeLong(const std::string& folder, long goodsLength, long buyerLength) {
    const std::string data = folder + "/.kalmeno";
    DataBase goods;
    goods.prototype = new Towar();
    goods.LoadFromFile((data + "/towary.dat").c_str(), Tag("DB_T"));
    auto* towar = new Towar();
    towar->name = LongText(goodsLength).c_str();
    towar->price = Waluta(1, 0);
    towar->unit = "szt.";
    towar->vatRateText = "23";
    goods.Add(towar);
    Faktura faktura;
    faktura.number = "00008/2026";
    faktura.issueDate = Today().c_str();
    faktura.saleDate = Today().c_str();
    faktura.seller.name = "Hurtownia Żak";
    faktura.buyer.name = LongText(buyerLength).c_str();
    ::mkdir((data + "/archiwum").c_str(), 0777);
    const bool ok = goods.SaveToFile((data + "/towary.dat").c_str(), Tag("DB_T"), 1) &&
                    faktura.SaveToFile((data + "/archiwum/fvat_00008_2026.fvt").c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "long") == 0)
        return MakeLong(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "invoice") == 0)
        return Invoice(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "invoice-make") == 0)
        return MakeInvoice(argv[2]);
    std::fprintf(stderr, "usage: SafetyTool make FOLDER COUNT | check FOLDER | invoice FILE\n");
    return 2;
}

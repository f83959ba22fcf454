// Writes the seed corpus of the fuzz targets: files as the program itself writes them.
// Usage: fuzz_make_corpus DIR (normally fuzz/corpus); DIR/<target>/ must exist.
#include <cstdio>
#include <string>

#include "core/KLConfig.h"
#include "data/DataBase.h"
#include "data/DataIO.h"
#include "data/DataSaver.h"
#include "data/KodPocztowy.h"
#include "data/StoreOperations.h"
#include "invoice/Faktura.h"
#include "tests/ksef/KsefInvoices.h"
#include "tests/support/SampleInvoice.h"

namespace {

std::string root;

std::string Path(const char* target, const char* name) {
    return root + "/" + target + "/" + name;
}

// The sample invoice of the tests, paid by transfer to another buyer, with a third line.
void FillInvoice(Faktura& f) {
    FillSampleInvoice(f);
    f.saleDate = KLString("05.01.2004");
    f.paymentMethod = KLString("Przelew, termin: 19.01.2004");
    f.buyer.name = KLString("Hurtownia Żak");
    f.lines[2] = NewLine("Toner", "249,99", "szt.", "7", "1", "15");
    f.lineCount = 3;
}

bool Invoices() {
    Faktura empty;
    Faktura full;
    FillInvoice(full);
    Faktura one;
    one.number = KLString("1/2005");
    one.lines[0] = NewLine("x", "0,01", "kg", "22%", "0,5", "100");
    one.lineCount = 1;
    return empty.SaveToFile(Path("faktura", "empty.fvt").c_str()) &&
           full.SaveToFile(Path("faktura", "three-lines.fvt").c_str()) &&
           one.SaveToFile(Path("faktura", "one-line.fvt").c_str()) &&
           full.SaveToFile(Path("dataloader", "invoice.fvt").c_str());
}

// The printed pages: one page, and a long invoice that goes on over three pages with rate
// sums of its own. The KSeF document: an invoice it accepts, with three rates and a transfer,
// and one it refuses.
bool ExportedInvoices() {
    Faktura full;
    FillInvoice(full);
    // Forty lines take two printed pages and still fit in the 4 KB the pdf target is fuzzed
    // with; eighty take four.
    Faktura twoPages;
    Faktura longer;
    FillInvoice(twoPages);
    FillInvoice(longer);
    const char* const rates[] = {"22", "7", "0", "zw"};
    for (int i = longer.lineCount; i < 80; ++i) {
        const std::string name = "Pozycja " + std::to_string(i + 1);
        longer.lines[i] = NewLine(name.c_str(), "1,99", "szt.", rates[i % 4], "2", "0");
        longer.lineCount = i + 1;
        if (i < 40) {
            twoPages.lines[i] = NewLine(name.c_str(), "1,99", "szt.", rates[i % 4], "2", "0");
            twoPages.lineCount = i + 1;
        }
    }
    Faktura accepted;
    FillExportableInvoice(accepted);
    AddLine(accepted, NewLine("Książka", "39,90", "szt.", "5", "2", "10"));
    AddLine(accepted, NewLine("Usługa transportowa", "150,00", "usł.", "8", "1", "0"));
    accepted.paymentMethod = KLString("Przelew, termin: 19.01.2026");
    Faktura refused;
    FillExportableInvoice(refused);
    refused.buyer.idNumber = KLString("777 000 00 06");
    return full.SaveToFile(Path("pdf", "three-lines.fvt").c_str()) &&
           twoPages.SaveToFile(Path("pdf", "forty-lines.fvt").c_str()) &&
           accepted.SaveToFile(Path("ksef", "accepted.fvt").c_str()) &&
           refused.SaveToFile(Path("ksef", "refused.fvt").c_str()) &&
           longer.SaveToFile(Path("ksef", "eighty-lines.fvt").c_str());
}

bool Stores() {
    DataBase goods;
    for (const char* name : {"Papier A4", "Toner", "Usługa"}) {
        Towar t;
        t.MakeDefault();
        t.name = KLString(name);
        t.price = Waluta(KLString("12,50"));
        DodajTowarDoBazy(goods, t);
    }
    DataBase people;
    Faktura f;
    FillInvoice(f);
    DodajKontrahentaDoBazy(people, f.seller);
    DodajKontrahentaDoBazy(people, f.buyer);
    DataBase codes;
    DodajKod(codes, KLString("00-950"), KLString("Warszawa"));
    DodajKod(codes, KLString("30-001"), KLString("Kraków"));
    DataBase none;
    return goods.SaveToFile(Path("store", "towary.dat").c_str(), Tag("DB_T"), 1) &&
           people.SaveToFile(Path("store", "kontrahenci.dat").c_str(), Tag("DB_K"), 1) &&
           codes.SaveToFile(Path("store", "kodypocztowe.dat").c_str(), Tag("DB_P"), 1) &&
           none.SaveToFile(Path("store", "empty.dat").c_str(), Tag("DB_T"), 1) &&
           goods.SaveToFile(Path("towar", "towary.dat").c_str(), Tag("DB_T"), 1) &&
           people.SaveToFile(Path("osoba", "kontrahenci.dat").c_str(), Tag("DB_K"), 1) &&
           codes.SaveToFile(Path("kodpocztowy", "kodypocztowe.dat").c_str(), Tag("DB_P"), 1) &&
           goods.SaveToFile(Path("dataloader", "towary.dat").c_str(), Tag("DB_T"), 1);
}

// Records back to back with no count in front, as they stand inside an invoice file.
bool Records() {
    DataSaver goods;
    Towar t;
    t.MakeDefault();
    t.SaveToFile(goods);
    t.name = KLString("Żółta kreda");
    t.price = Waluta(KLString("-0,05"));
    t.SaveToFile(goods);
    DataSaver people;
    Faktura f;
    FillInvoice(f);
    f.seller.SaveToFile(people);
    Osoba().SaveToFile(people);
    DataSaver codes;
    KodPocztowy(KLString("80-001"), KLString("Gdańsk")).SaveToFile(codes);
    KodPocztowy().SaveToFile(codes);
    return goods.SaveToFile(Tag("FVAT"), 2, Path("towar", "records.dat").c_str()) &&
           people.SaveToFile(Tag("FVAT"), 2, Path("osoba", "records.dat").c_str()) &&
           codes.SaveToFile(Tag("FVAT"), 2, Path("kodpocztowy", "records.dat").c_str());
}

bool Configurations() {
    KLConfig defaults;
    KLConfig filled;
    filled.fNum = 12;
    filled.sNaz = KLString("Firma Kowalski");
    filled.sAdr = KLString("ul. Długa 5");
    filled.sKdP = KLString("30-001");
    filled.sMia = KLString("Kraków");
    filled.sNID = KLString("677-00-00-000");
    filled.sBnk = KLString("PKO BP");
    filled.sKnt = KLString("12 3456 7890");
    filled.fMie = KLString("Kraków");
    filled.dKod = 0;
    filled.uKod = 2;
    return defaults.SaveToFile(Path("config", "defaults.dat").c_str()) &&
           filled.SaveToFile(Path("config", "filled.dat").c_str()) &&
           filled.SaveToFile(Path("dataloader", "config.dat").c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    root = argv[1];
    if (!Invoices() || !ExportedInvoices() || !Stores() || !Records() || !Configurations()) {
        std::fprintf(stderr, "could not write the corpus under %s\n", root.c_str());
        return 1;
    }
    return 0;
}

#include "zestawienie/Zestawienie.h"
#include "zestawienie/ZestawienieCsv.h"

#include "invoice/Korekta.h"
#include "ksef/net/KsefStan.h"

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/zestawienie/GeneratedArchive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

struct Cents {
    long long net = 0, vat = 0, gross = 0;
    bool operator==(const Cents&) const = default;
};

std::string SaveInto(const TempDir& dir, Faktura& invoice) {
    KLString name(invoice.number);
    name.MakeFileName();
    const std::string file = std::string("fvat_") + name.data + ".fvt";
    EXPECT_TRUE(invoice.SaveToFile(dir.File(file).c_str()));
    return file;
}

std::unique_ptr<Faktura> Invoice(const char* number, const char* issued, const char* sold,
                                 const char* price, const char* rate) {
    auto f = std::make_unique<Faktura>();
    f->number = KLString(number);
    f->issueDate = KLString(issued);
    f->saleDate = KLString(sold);
    f->buyer.name = KLString("Nabywca");
    f->lines[0] = NewLine("Towar", price, "szt.", rate, "1", "0");
    f->lineCount = 1;
    return f;
}

// Copies the invoice file `from` to `to` with the tag of its line count changed into one no
// reader knows: the header fields load, the lines do not.
void Damage(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t at = bytes.find("fIlT");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'x';
    std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

Okres Period(const char* text) {
    Okres okres;
    EXPECT_TRUE(Okres::Czytaj(text, okres)) << text;
    return okres;
}

std::vector<std::string> Numbers(const Zestawienie& z) {
    std::vector<std::string> numbers;
    for (const PozycjaZestawienia& p : z.pozycje)
        numbers.push_back(p.numer);
    return numbers;
}

// A year of 2,000 invoices: each rate's totals and the overall total are the sums of the
// invoices' own per-rate sums, to the grosz, for every month and for the whole year.
TEST(ZestawienieTest, EveryFigureIsTheSumOfTheInvoicesOwnFigures) {
    TempDir dir(TempDir::Memory);
    std::map<int, std::map<std::string, Cents>> byMonth; // month -> rate -> sums
    std::map<int, Cents> totalByMonth;
    for (int i = 0; i < 2000; ++i) {
        auto invoice = GeneratedInvoice(i);
        SaveInto(dir, *invoice);
        invoice->Calculate(true);
        const int month = std::atoi(invoice->issueDate.data + 3);
        for (int k = 0; k < invoice->vatSumCount; ++k) {
            const Suma& s = *invoice->vatSums[k];
            Cents& c = byMonth[month][s.rate.data];
            c.net += s.net.Hundredths();
            c.vat += s.vatAmount.Hundredths();
            c.gross += s.gross.Hundredths();
        }
        Cents& t = totalByMonth[month];
        t.net += invoice->totals.net.Hundredths();
        t.vat += invoice->totals.vatAmount.Hundredths();
        t.gross += invoice->totals.gross.Hundredths();
    }
    int listed = 0;
    Cents year;
    for (int month = 1; month <= 12; ++month) {
        char text[32];
        std::snprintf(text, sizeof text, "2026-%02d", month);
        Zestawienie z;
        ASSERT_TRUE(z.Zbierz(dir.path.c_str(), Period(text), false));
        ASSERT_EQ(z.sumyStawek.size(), byMonth[month].size()) << text;
        for (const KwotyStawki& s : z.sumyStawek) {
            const Cents got{s.netto.Hundredths(), s.vat.Hundredths(), s.brutto.Hundredths()};
            EXPECT_EQ(got, byMonth[month][s.stawka]) << text << " " << s.stawka;
        }
        const Cents total{z.razem.netto.Hundredths(), z.razem.vat.Hundredths(),
                          z.razem.brutto.Hundredths()};
        EXPECT_EQ(total, totalByMonth[month]) << text;
        EXPECT_EQ(z.pominiete, 0);
        listed += z.faktury;
        year.net += total.net;
        year.vat += total.vat;
        year.gross += total.gross;
    }
    EXPECT_EQ(listed, 2000);
    Zestawienie whole;
    ASSERT_TRUE(whole.Zbierz(dir.path.c_str(), Period("2026"), false, {}, 3));
    EXPECT_EQ(whole.faktury, 2000);
    EXPECT_EQ(whole.razem.brutto.Hundredths(), year.gross);
    EXPECT_EQ(whole.razem.vat.Hundredths(), year.vat);
    // Number order, not the directory's.
    for (size_t i = 1; i < whole.pozycje.size(); ++i)
        ASSERT_LT(whole.pozycje[i - 1].numer, whole.pozycje[i].numer);
}

TEST(ZestawienieTest, ThePeriodsFirstAndLastDaysCountByIssueOrBySaleDate) {
    TempDir dir;
    struct Doc {
        const char* number;
        const char* issued;
        const char* sold;
    };
    const Doc docs[] = {
        {"00001/2024", "31.01.2024", "31.01.2024"}, {"00002/2024", "01.02.2024", "31.01.2024"},
        {"00003/2024", "29.02.2024", "29.02.2024"}, {"00004/2024", "01.03.2024", "29.02.2024"},
        {"00005/2024", "2024-02-15", "2024-02-14"},
    };
    for (const Doc& d : docs)
        SaveInto(dir, *Invoice(d.number, d.issued, d.sold, "100", "23"));

    Zestawienie byIssue;
    ASSERT_TRUE(byIssue.Zbierz(dir.path.c_str(), Period("2024-02"), false));
    EXPECT_EQ(Numbers(byIssue),
              (std::vector<std::string>{"00002/2024", "00003/2024", "00005/2024"}));
    Zestawienie bySale;
    ASSERT_TRUE(bySale.Zbierz(dir.path.c_str(), Period("2024-02"), true));
    EXPECT_EQ(Numbers(bySale),
              (std::vector<std::string>{"00003/2024", "00004/2024", "00005/2024"}));
    Zestawienie leapDay;
    ASSERT_TRUE(leapDay.Zbierz(dir.path.c_str(), Period("2024-02-29..2024-02-29"), false));
    EXPECT_EQ(Numbers(leapDay), (std::vector<std::string>{"00003/2024"}));
    EXPECT_EQ(leapDay.razem.brutto.Hundredths(), 12300);
}

// A file that cannot be read is listed by its name and counted, never silently left out;
// files of other names in the archive folder are no invoices and are passed over.
TEST(ZestawienieTest, DamagedFilesAreListedByNameAndLeftOutOfTheTotals) {
    TempDir dir;
    SaveInto(dir, *Invoice("00001/2026", "05.11.2026", "05.11.2026", "100", "23"));
    const std::string good =
        SaveInto(dir, *Invoice("00002/2026", "06.11.2026", "06.11.2026", "10", "8"));
    // A damaged copy of an invoice of November (an unknown item where its lines begin): its
    // date can still be read.
    Damage(dir.File(good), dir.File("fvat_00003_2026.fvt"));
    // A damaged invoice of October stays out of November.
    const std::string october =
        SaveInto(dir, *Invoice("00009/2026", "06.10.2026", "06.10.2026", "10", "8"));
    Damage(dir.File(october), dir.File(october));
    // Garbage: no date at all, so it may be of any period.
    std::ofstream(dir.File("fvat_00004_2026.fvt")) << "to nie jest faktura";
    // An invoice whose date nobody can read.
    SaveInto(dir, *Invoice("00005/2026", "jutro", "jutro", "1000", "23"));
    // Not invoices of the archive: a copy kept of a damaged file, a temporary.
    std::ofstream(dir.File("fvat_00001_2026.fvt.uszkodzony-20261105-101010")) << "x";
    std::ofstream(dir.File("fvat_00001_2026.fvt.tmp0a0b0c")) << "x";

    Zestawienie z;
    ASSERT_TRUE(z.Zbierz(dir.path.c_str(), Period("2026-11"), false));
    EXPECT_EQ(z.faktury, 2);
    EXPECT_EQ(z.pominiete, 3);
    EXPECT_EQ(z.razem.brutto.Hundredths(), 12300 + 1080);
    std::vector<std::string> problems;
    for (const PozycjaZestawienia& p : z.pozycje)
        if (!p.WSumach())
            problems.push_back(p.plik + ": " + p.problem);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "fvat_00005_2026.fvt: nieczytelna data wystawienia „jutro”",
                            "fvat_00003_2026.fvt: plik uszkodzony",
                            "fvat_00004_2026.fvt: plik uszkodzony",
                        }));
    const std::string csv = ZestawienieDoCsv(z);
    EXPECT_NE(csv.find("fvat_00004_2026.fvt"), std::string::npos);
    EXPECT_NE(csv.find("nieujętych w sumach (nieczytelnych): 3"), std::string::npos);
}

// A correction counts in the month it was issued, with its differences, whatever month its
// invoice was of; the totals hold the invoices and what the corrections changed.
TEST(ZestawienieTest, ACorrectionCountsInItsOwnMonthWithItsDifferences) {
    TempDir dir;
    auto november = Invoice("00007/2026", "20.11.2026", "20.11.2026", "100", "23");
    november->lines[1] = NewLine("Usługa", "50", "godz.", "8", "2", "0");
    november->lineCount = 2;
    SaveInto(dir, *november);
    SaveInto(dir, *Invoice("00008/2026", "02.12.2026", "02.12.2026", "10", "23"));

    Korekta k;
    k.Begin(*november, *november, 1);
    k.number = KLString("KOR/00001/2026");
    k.issueDate = KLString("03.12.2026");
    k.reason = KLString("rabat udzielony po sprzedaży");
    k.effect = Korekta::ZDataKorekty;
    k.po.lines[0]->price = Waluta(KLString("80")); // 100 → 80 zł at 23 %
    k.Calculate();
    ASSERT_TRUE(k.SaveToFile(dir.File("fkor_KOR_00001_2026.fkr").c_str()));

    Zestawienie nov;
    ASSERT_TRUE(nov.Zbierz(dir.path.c_str(), Period("2026-11"), false));
    EXPECT_EQ(Numbers(nov), (std::vector<std::string>{"00007/2026"}));
    EXPECT_EQ(nov.razem.brutto.Hundredths(), 12300 + 10800);

    Zestawienie dec;
    ASSERT_TRUE(dec.Zbierz(dir.path.c_str(), Period("2026-12"), false));
    EXPECT_EQ(Numbers(dec), (std::vector<std::string>{"00008/2026", "KOR/00001/2026"}));
    const PozycjaZestawienia& kor = dec.pozycje[1];
    EXPECT_EQ(kor.rodzaj, PozycjaZestawienia::Rodzaj::Korekta);
    EXPECT_EQ(kor.korygowana, "00007/2026 z dnia 20.11.2026");
    // Worked out by hand: net -20,00, VAT 23 % of it -4,60, gross -24,60; the 8 % line is
    // unchanged, a difference of nothing.
    ASSERT_EQ(kor.stawki.size(), 2u);
    EXPECT_EQ(kor.stawki[0].stawka, "23");
    EXPECT_EQ(kor.stawki[0].netto.Hundredths(), -2000);
    EXPECT_EQ(kor.stawki[0].vat.Hundredths(), -460);
    EXPECT_EQ(kor.stawki[0].brutto.Hundredths(), -2460);
    EXPECT_EQ(kor.stawki[1].brutto.Hundredths(), 0);
    EXPECT_EQ(dec.faktury, 2);
    EXPECT_EQ(dec.razem.brutto.Hundredths(), 1230 - 2460);
    ASSERT_EQ(dec.sumyStawek.size(), 2u);
    EXPECT_EQ(dec.sumyStawek[0].vat.Hundredths(), 230 - 460);
    const std::string csv = ZestawienieDoCsv(dec);
    EXPECT_NE(
        csv.find("korekta;KOR/00001/2026;03.12.2026;20.11.2026;Nabywca;;;23;-20,00;-4,60;-24,60;"
                 "korekta do 00007/2026 z dnia 20.11.2026, kwoty to różnice"),
        std::string::npos)
        << csv;
}

// The KSeF number of an invoice KSeF accepted comes from the state the sending keeps beside
// the archive; an invoice sent but not yet accepted has none in the register.
TEST(ZestawienieTest, AnAcceptedInvoiceShowsItsKsefNumber) {
    TempDir dir;
    const std::string archive = dir.File("archiwum");
    std::filesystem::create_directories(archive);
    auto save = [&](const char* number) {
        auto f = Invoice(number, "05.11.2026", "05.11.2026", "100", "23");
        KLString name(f->number);
        name.MakeFileName();
        ASSERT_TRUE(f->SaveToFile((archive + "/fvat_" + name.data + ".fvt").c_str()));
    };
    save("00001/2026");
    save("00002/2026");
    KsefStan accepted;
    accepted.state = KsefStanFaktury::Przyjeta;
    accepted.ksefNumber = "5265877635-20261105-0100001E5F4A-94";
    accepted.Freeze("<Faktura/>");
    int error = 0;
    ASSERT_TRUE(accepted.Save(KsefStan::PathFor(dir.path.string(), "00001/2026"), error));
    KsefStan waiting = accepted;
    waiting.state = KsefStanFaktury::Wyslana;
    ASSERT_TRUE(waiting.Save(KsefStan::PathFor(dir.path.string(), "00002/2026"), error));

    Zestawienie z;
    ASSERT_TRUE(z.Zbierz(archive.c_str(), Period("2026-11"), false));
    ASSERT_EQ(z.pozycje.size(), 2u);
    EXPECT_EQ(z.pozycje[0].numerKsef, "5265877635-20261105-0100001E5F4A-94");
    EXPECT_EQ(z.pozycje[1].numerKsef, "");
}

TEST(ZestawienieTest, AFolderThatCannotBeReadIsAFailureNotAnEmptyRegister) {
    Zestawienie z;
    EXPECT_FALSE(z.Zbierz("/nonexistent/kalmeno/archiwum", Period("2026"), false));
    TempDir dir;
    SaveInto(dir, *Invoice("00001/2026", "05.11.2026", "05.11.2026", "100", "23"));
    EXPECT_FALSE(z.Zbierz(dir.path.c_str(), Period("2026"), false, [] { return true; }));
    EXPECT_TRUE(z.pozycje.empty());
}

TEST(ZestawienieTest, RatesGoFromTheHighestThenTheWordRates) {
    std::vector<std::string> rates = {"zw", "5", "23", "np", "0", "8", "22", "oo"};
    std::sort(rates.begin(), rates.end(), StawkaPrzed);
    EXPECT_EQ(rates, (std::vector<std::string>{"23", "22", "8", "5", "0", "np", "oo", "zw"}));
}

} // namespace

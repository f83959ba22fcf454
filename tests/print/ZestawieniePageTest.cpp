// The printed sales register read back from its PDF with poppler: every page has its head,
// every document and total is there, and no word runs into another or off the paper, with
// long buyer names and the largest amounts.

#include "platform/BPrintJob.h"
#include "print/FakturaPrinting.h"
#include "print/ZestawieniePrintView.h"
#include "tests/print/PdfPages.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Prints the register as one job and returns the path, so the call can stand in an initializer.
// EXPECT is used at the end because ASSERT would need a function returning void; if no file comes
// out, the caller's page count is 0 and stops the test there.
std::string Print(const Zestawienie& z, const std::string& path) {
    BPrintJob job("Zestawienie sprzedaży");
    job.SetSettings(BPrintJob::PdfFileSettings(path.c_str(), "A4"));
    ZestawieniePrintView view(z, "Przedsiębiorstwo Handlowo-Usługowe „Kowalski i Wspólnicy” "
                                 "Spółka z ograniczoną odpowiedzialnością, ul. Długa 5, 30-001 "
                                 "Kraków, NIP 526-104-08-28");
    job.BeginJob();
    for (int k = 0; k < view.PageCount(); ++k) {
        // One view draws all pages, so the page must be chosen before each DrawView.
        view.page = k;
        job.DrawView(&view, BRect(0, 0, kPrintedWidth, kPrintedHeight), BPoint(0, 0));
        job.SpoolPage();
    }
    EXPECT_TRUE(job.CommitJob()) << job.ErrorText();
    return path;
}

// Boxes overlap only when they do so on both axes by more than 0.01 point. With a ending at 100
// and b starting at 99.995, 99.995 < 99.99 is false, so rounding at a shared edge does not count.
bool Overlap(const pdf::Word& a, const pdf::Word& b) {
    return a.page == b.page && a.xMin < b.xMax - 0.01 && b.xMin < a.xMax - 0.01 &&
           a.yMin < b.yMax - 0.01 && b.yMin < a.yMax - 0.01;
}

// A register of `count` invoices as the archive would give it: long names, two rates each,
// some amounts at the top of the range.
Zestawienie Register(int count) {
    Zestawienie z;
    Okres::Czytaj("2026-11", z.okres);
    for (int i = 0; i < count; ++i) {
        PozycjaZestawienia p;
        char number[32];
        // Gives "00001/2026": ten characters with the slash at index 5, the shape by which the
        // test below picks numbers out of the words.
        std::snprintf(number, sizeof number, "%05d/2026", i + 1);
        p.numer = number;
        p.plik = std::string("fvat_") + number + ".fvt";
        p.dataWystawienia = "30.11.2026";
        p.dataSprzedazy = "29.11.2026";
        p.nabywca = i % 2 ? "Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe „Żółć” Spółka "
                            "komandytowo-akcyjna w likwidacji"
                          : "Jan Nowak";
        p.nipNabywcy = "NIP 951-000-00-09, REGON 123456785";
        // Hundredths: 9999999999999 is 99999999999,99, the text the test searches for. It falls on
        // i = 0, 3, 6 and so on; the others get 1234,56.
        const Waluta big = Waluta::FromHundredths(i % 3 == 0 ? 9999999999999LL : 123456LL);
        p.stawki.push_back({"23", big, big, big});
        p.stawki.push_back(
            {"zw", Waluta::FromHundredths(100), Waluta(), Waluta::FromHundredths(100)});
        z.pozycje.push_back(p);
        // The first invoice's rates become the starting sums; later ones are added by position, so
        // each invoice must list "23" before "zw".
        z.sumyStawek.empty()
            ? void(z.sumyStawek = p.stawki)
            : (z.sumyStawek[0].Dodaj(p.stawki[0]), z.sumyStawek[1].Dodaj(p.stawki[1]));
        z.razem.Dodaj(p.stawki[0]);
        z.razem.Dodaj(p.stawki[1]);
        ++z.faktury;
    }
    // The unreadable file adds a row and a skipped count but touches neither the sums nor faktury,
    // so 130 invoices give 131 entries.
    PozycjaZestawienia bad;
    bad.rodzaj = PozycjaZestawienia::Rodzaj::Nieczytelna;
    bad.plik = "fvat_09999_2026.fvt";
    bad.problem = "plik uszkodzony";
    z.pozycje.push_back(bad);
    z.pominiete = 1;
    return z;
}

TEST(ZestawieniePageTest, EveryPageHasItsHeadAndNoWordRunsIntoAnother) {
    TempDir dir;
    const Zestawienie z = Register(130);
    // Serves only for its page count. Its heading is far shorter than the one Print uses, so the
    // equality below also requires that the heading's length leaves the paging alone.
    ZestawieniePrintView view(z, "Firma");
    const std::string pdfPath = Print(z, dir.File("zestawienie.pdf"));
    const int pages = pdf::PageCount(pdfPath);
    ASSERT_GT(pages, 2) << "130 invoices of two rates fill more than two pages";
    EXPECT_EQ(pages, view.PageCount());
    const std::vector<pdf::Word> words = pdf::Words(pdfPath);
    ASSERT_FALSE(words.empty());

    // No two words touch, and every word lies within the A4 sheet with a margin.
    for (size_t i = 0; i < words.size(); ++i) {
        const pdf::Word& a = words[i];
        EXPECT_GE(a.xMin, 10) << a.text;
        EXPECT_LE(a.xMax, 595 - 10) << a.text;
        EXPECT_GE(a.yMin, 10) << a.text;
        EXPECT_LE(a.yMax, 842 - 10) << a.text;
        // Stops at the first word of another page, which relies on Words returning them page by
        // page.
        for (size_t j = i + 1; j < words.size() && words[j].page == a.page; ++j)
            EXPECT_FALSE(Overlap(a, words[j]))
                << a.text << " / " << words[j].text << " page " << a.page;
    }

    std::set<int> headed;
    std::set<std::string> numbers;
    for (const pdf::Word& w : words) {
        if (w.text == "ZESTAWIENIE")
            headed.insert(w.page);
        // Dates such as "30.11.2026" are ten bytes too, but have a dot at index 5.
        if (w.text.size() == 10 && w.text[5] == '/')
            numbers.insert(w.text);
    }
    // A set holds each page once, so the sizes match only if no page lacks the heading.
    EXPECT_EQ(int(headed.size()), pages);
    EXPECT_EQ(numbers.size(), 130u) << "every invoice's number is printed";
    // Phrases of several words need the running text, as Words splits them at blanks.
    const std::string text = pdf::Text(pdfPath);
    EXPECT_NE(text.find("listopad 2026"), std::string::npos);
    EXPECT_NE(text.find("Strona 1 z " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(text.find("99999999999,99"), std::string::npos) << "the largest amount is whole";
    EXPECT_NE(text.find("fvat_09999_2026.fvt"), std::string::npos);
    EXPECT_NE(text.find("Razem ogółem"), std::string::npos);
    EXPECT_NE(text.find(z.razem.brutto.ToString(false).data), std::string::npos);
    EXPECT_NE(text.find("nieujętych w sumach"), std::string::npos);
}

} // namespace

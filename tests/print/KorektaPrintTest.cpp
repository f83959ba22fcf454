// The printed correction invoice: its layout never cuts a table or leaves a label alone, and
// the PDF read back with poppler holds the title, the reference, both tables and every sum,
// with no word overlapping another.
#include "PdfPages.h"
#include "print/KorektaPages.h"
#include "print/KorektaPrintView.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

#include "platform/BPrintJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(KorektaPagesLayout, EveryRowIsPlacedOnceInOrderAndNothingFallsOffAPage) {
    for (int before : {0, 1, 2, 20, 30, 31, 38, 39, 40, 80, 1000})
        for (int after : {0, 1, 25, 39, 40, 1000})
            for (int rates : {0, 1, 3, 10, 30, 40, 41, 100}) {
                SCOPED_TRACE(std::to_string(before) + " / " + std::to_string(after) + " / " +
                             std::to_string(rates));
                const std::vector<KorektaPage> pages = LayOutKorektaPages(before, after, rates);
                ASSERT_FALSE(pages.empty());
                int next[3] = {0, 0, 0};
                int closings = 0, signatures = 0;
                const int counts[3] = {before, after, rates};
                int kindReached = 0;
                for (size_t k = 0; k < pages.size(); ++k) {
                    ASSERT_FALSE(pages[k].blocks.empty()) << "page " << k + 1 << " is empty";
                    float y = k == 0 ? KorektaPage::kFirstTop : KorektaPage::kNextTop;
                    for (const KorektaBlock& b : pages[k].blocks) {
                        EXPECT_GE(b.top, y - 0.01f);
                        EXPECT_LE(b.top + b.Height(), KorektaPage::kContentBottom + 0.01f)
                            << "page " << k + 1;
                        y = b.top + b.Height();
                        if (b.kind == KorektaBlock::Podpisy) {
                            ++signatures;
                            EXPECT_EQ(closings, 1) << "signatures come after the sums close";
                            continue;
                        }
                        const int kind = int(b.kind);
                        EXPECT_GE(kind, kindReached) << "blocks in order";
                        kindReached = kind;
                        EXPECT_EQ(b.first, next[kind]);
                        // A label never stands without a row (an empty table shows its header
                        // once, the sums always close).
                        if (counts[kind] > 0) {
                            EXPECT_GT(b.end, b.first);
                        }
                        next[kind] = b.end;
                        if (b.closing) {
                            ++closings;
                            EXPECT_EQ(b.end, rates);
                            if (rates > 0) {
                                EXPECT_GT(b.end, b.first) << "the whole stays with a rate row";
                            }
                        }
                    }
                }
                for (int kind = 0; kind < 3; ++kind)
                    EXPECT_EQ(next[kind], counts[kind]);
                EXPECT_EQ(closings, 1);
                EXPECT_EQ(signatures, 1);
                EXPECT_EQ(pages.back().blocks.back().kind, KorektaBlock::Podpisy);
            }
}

// The correction of an invoice of `lines` lines in two rates: each line's quantity lessened
// by one, and a line added at 5 %.
void FillCorrection(Korekta& k, Faktura& original, int lines) {
    FillSampleSeller(original.seller);
    original.number = KLString("00012/2026");
    original.issueDate = KLString("05.01.2026");
    original.buyer.name = KLString("Hurtownia Nowak");
    original.buyer.idNumber = KLString("5260250274");
    for (int i = 0; i < lines; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Towar-%d", i + 1);
        original.lines[i] = NewLine(name, "12,50", "szt.", i % 2 ? "8" : "23", "3", "0");
    }
    original.lineCount = lines;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00003/2026");
    k.issueDate = KLString("20.01.2026");
    k.placeOfIssue = KLString("Kraków");
    k.reason = KLString("Zwrot części towaru");
    for (int i = 0; i < lines; ++i)
        k.po.lines[i]->quantity = Waluta(KLString("2"));
    k.po.lines[lines] = NewLine("Kabel", "0,99", "m", "5", "7", "0");
    k.po.lineCount = lines + 1;
    k.Calculate();
}

// Two words whose letters cover each other: side by side they overlap, and their bodies
// (from the baseline up by the height of a capital) do too. (pdftotext's boxes are taller
// than the letters: those of two lines 10 points apart touch without any letter meeting.)
bool Overlap(const pdf::Word& a, const pdf::Word& b) {
    auto top = [](const pdf::Word& w) { return w.Baseline() - 0.72 * w.Size(); };
    return a.page == b.page && a.xMin < b.xMax - 0.5 && b.xMin < a.xMax - 0.5 &&
           top(a) < b.Baseline() - 0.5 && top(b) < a.Baseline() - 0.5;
}

TEST(KorektaPrint, PageHoldsEveryTableAndSumWithNoWordOverWord) {
    TempDir dir;
    for (int lines : {2, 70}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        Faktura original;
        Korekta k;
        FillCorrection(k, original, lines);
        const std::string path = dir.File("k" + std::to_string(lines) + ".pdf");
        BPrintJob job("Faktura korygująca");
        job.SetSettings(BPrintJob::PdfFileSettings(path.c_str(), "A4"));
        KorektaPrintView view(&k);
        view.variant = 2;
        ASSERT_TRUE(PrintKorektaPages(job, view)) << job.ErrorText();
        const int pages = pdf::PageCount(path);
        EXPECT_EQ(pages, view.PageCount());
        EXPECT_EQ(pages > 1, lines > 2);

        const std::vector<pdf::Word> words = pdf::Words(path);
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size(); ++j)
                EXPECT_FALSE(Overlap(words[i], words[j]))
                    << words[i].text << " / " << words[j].text << " on page " << words[i].page;
        const std::string text = pdf::Text(path);
        // Every table, the reference, the reason, every rate and the whole.
        for (const std::string wanted :
             {"FAKTURA KORYGUJĄCA nr KOR/00003/2026", "(duplikat)", "do faktury nr 00012/2026",
              "z dnia 05.01.2026", "Przyczyna korekty: Zwrot części towaru",
              "Skutek korekty: z datą korekty", "Przed korektą:", "Po korekcie:", "Razem",
              "Słownie:", "Podpis i pieczęć osoby upoważnionej do wystawienia faktury"})
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
        // Every line before and after is on some page, each once per table.
        for (int i = 1; i <= lines; ++i) {
            const std::string name = "Towar-" + std::to_string(i);
            int seen = 0;
            for (const pdf::Word& w : words)
                seen += w.text == name;
            EXPECT_EQ(seen, 2) << name;
        }
        // The figures of the sums, worked out by hand: a line at 23 % is 37,50 / 8,63 / 46,13
        // before and 25,00 / 5,75 / 30,75 after; at 8 % 37,50 / 3,00 / 40,50 and 25,00 /
        // 2,00 / 27,00; the cable 6,93 / 0,35 / 7,28.
        std::vector<std::string> expected;
        if (lines == 2) {
            expected = {"-12,50", "-2,88", "-15,38", "-1,00", "-13,50", "6,93",
                        "0,35",   "7,28",  "-18,07", "-3,53", "-21,60"};
            EXPECT_NE(text.find("Do zwrotu zł: 21,60"), std::string::npos) << text;
            EXPECT_NE(text.find("dwadzieścia jeden zł. 60 gr."), std::string::npos);
        }
        for (const std::string& figure : expected) {
            bool found = false;
            for (const pdf::Word& w : words)
                found = found || w.text == figure;
            EXPECT_TRUE(found) << figure;
        }
    }
}

} // namespace

/*
 * Checks a correction as the difference between two states of one invoice, przed before and po
 * after. The usual path is to fill the two-line invoice, call Begin to set up both sides, edit po,
 * call Calculate and compare the differences as printed text. Later tests save corrections to a
 * temporary folder and follow them through loading, the lookup of earlier corrections and the
 * archive search. The last test needs no invoice: it checks how correction numbers are formatted.
 */
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/Korekta.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

namespace {

// The copy into a std::string makes EXPECT_EQ compare characters; bare data pointers would be
// compared by address.
std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// The invoice every case corrects, worked out by hand:
//   1. Papier  12,50 x 3 at 23 %: net 37,50, VAT 8,625 -> 8,63, gross 46,13
//   2. Usługa 100,00 x 2 at 8 %:  net 200,00, VAT 16,00, gross 216,00
//   totals 237,50 / 24,63 / 262,13
void FillOriginal(Faktura& f) {
    f.number = KLString("00012/2026");
    f.issueDate = KLString("05.01.2026");
    f.saleDate = KLString("05.01.2026");
    f.placeOfIssue = KLString("Kraków");
    f.paymentMethod = KLString("Gotówka");
    FillSampleSeller(f.seller);
    f.buyer.name = KLString("Hurtownia Nowak");
    f.buyer.idNumber = KLString("5260250274");
    // After the name come price, unit, VAT rate, quantity and discount. The slots hold pointers
    // and are filled from 0, and lineCount must agree with the number in use.
    f.lines[0] = NewLine("Papier", "12,50", "szt.", "23", "3", "0");
    f.lines[1] = NewLine("Usługa", "100", "godz.", "8", "2", "0");
    f.lineCount = 2;
}

// Net, VAT and gross of one difference, as printed.
struct Triple {
    const char* net;
    const char* vat;
    const char* gross;
};

// The rate is matched as text, so "23" and "23%" would count as different.
struct RateDifference {
    const char* rate;
    Triple difference;
};

// The change edits the after side of a correction that has already begun. Rates whose difference
// is 0,00 must be listed in perRate too, because the test compares the number of entries and then
// each one by position.
struct Case {
    const char* name;
    std::function<void(Faktura& po)> change;
    std::vector<RateDifference> perRate; // in the order the correction lists them
    Triple overall;
};

// Comparing printed text fixes the sign and both decimals. EXPECT rather than ASSERT lets a wrong
// net still show VAT and gross, and where tells which sum it was.
void ExpectTriple(const Suma& sum, const Triple& expected, const std::string& where) {
    EXPECT_EQ(Figures(sum.net), expected.net) << where << " net";
    EXPECT_EQ(Figures(sum.vatAmount), expected.vat) << where << " VAT";
    EXPECT_EQ(Figures(sum.gross), expected.gross) << where << " gross";
}

// A difference is the rounded after figure less the rounded before figure, not a percentage of the
// net difference. With the price at 11,99 the VAT gives 8,27 - 8,63 = -0,36, while 23 % of -1,53
// would be -0,3519 and round to -0,35.
TEST(KorektaTest, DifferencesPerRateAndOverallToTheGrosz) {
    const std::vector<Case> cases = {
        {"price 12,50 -> 11,99: net 35,97, VAT 8,2731 -> 8,27, gross 44,24",
         [](Faktura& po) { po.lines[0]->price = Waluta(KLString("11,99")); },
         {{"23", {"-1,53", "-0,36", "-1,89"}}, {"8", {"0,00", "0,00", "0,00"}}},
         {"-1,53", "-0,36", "-1,89"}},
        {"quantity 2 -> 1,5: net 150,00, VAT 12,00, gross 162,00",
         [](Faktura& po) { po.lines[1]->quantity = Waluta(KLString("1,5")); },
         {{"23", {"0,00", "0,00", "0,00"}}, {"8", {"-50,00", "-4,00", "-54,00"}}},
         {"-50,00", "-4,00", "-54,00"}},
        {"discount 10 %: unit 11,25, net 33,75, VAT 7,7625 -> 7,76, gross 41,51",
         [](Faktura& po) { po.lines[0]->discount = Waluta(KLString("10")); },
         {{"23", {"-3,75", "-0,87", "-4,62"}}, {"8", {"0,00", "0,00", "0,00"}}},
         {"-3,75", "-0,87", "-4,62"}},
        {"rate 8 -> 23 on line 2: its 200,00 moves with VAT 46,00 instead of 16,00",
         [](Faktura& po) { po.lines[1]->vatRateText = KLString("23"); },
         {{"23", {"200,00", "46,00", "246,00"}}, {"8", {"-200,00", "-16,00", "-216,00"}}},
         {"0,00", "30,00", "30,00"}},
        {"line 1 removed",
         [](Faktura& po) {
             // The second line moves down so that the used slots stay packed from 0. Slot 1 must
             // then be cleared, or two slots would point at the same line.
             delete po.lines[0];
             po.lines[0] = po.lines[1];
             po.lines[1] = nullptr;
             po.lineCount = 1;
         },
         {{"23", {"-37,50", "-8,63", "-46,13"}}, {"8", {"0,00", "0,00", "0,00"}}},
         {"-37,50", "-8,63", "-46,13"}},
        {"line added: 0,99 x 7 at 5 %: net 6,93, VAT 0,3465 -> 0,35, gross 7,28",
         [](Faktura& po) {
             // Slot 2 is the first free one while lineCount is 2; the count has to rise with it
             // for the line to belong to the invoice.
             po.lines[2] = NewLine("Kabel", "0,99", "m", "5", "7", "0");
             po.lineCount = 3;
         },
         {{"23", {"0,00", "0,00", "0,00"}},
          {"8", {"0,00", "0,00", "0,00"}},
          {"5", {"6,93", "0,35", "7,28"}}},
         {"6,93", "0,35", "7,28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new invoice and correction in each round keep one case's edit out of the next.
        Faktura original;
        FillOriginal(original);
        Korekta k;
        // The arguments are the invoice being corrected, the state to start from and the place in
        // the run of corrections. For a first correction the invoice is its own starting state.
        k.Begin(original, original, 1);
        c.change(k.po);
        // The edit touches only inputs, so the differences have to be worked out after it.
        k.Calculate();
        ExpectTriple(k.przed.totals, {"237,50", "24,63", "262,13"}, "before");
        // The loop below indexes differences by the size of perRate, so a mismatch must stop here.
        // ASSERT leaves the whole test, and the remaining cases do not run.
        ASSERT_EQ(k.differences.size(), c.perRate.size());
        for (size_t i = 0; i < c.perRate.size(); ++i) {
            EXPECT_STREQ(k.differences[i].rate.data, c.perRate[i].rate);
            ExpectTriple(k.differences[i].roznica, c.perRate[i].difference,
                         std::string("rate ") + c.perRate[i].rate);
        }
        ExpectTriple(k.difference, c.overall, "overall");
        EXPECT_TRUE(k.ChangesSomething());
    }
}

TEST(KorektaTest, CorrectionToZeroTakesBackTheWholeInvoice) {
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    // No Calculate follows, so DoZera must leave the differences worked out as well as po emptied.
    k.DoZera();
    EXPECT_EQ(k.po.lineCount, 0);
    // Both rates stay listed although po has no lines left, since the before side still has them.
    ASSERT_EQ(k.differences.size(), 2u);
    ExpectTriple(k.differences[0].roznica, {"-37,50", "-8,63", "-46,13"}, "23");
    ExpectTriple(k.differences[0].po, {"0,00", "0,00", "0,00"}, "23 after");
    ExpectTriple(k.differences[1].roznica, {"-200,00", "-16,00", "-216,00"}, "8");
    ExpectTriple(k.difference, {"-237,50", "-24,63", "-262,13"}, "overall");
    EXPECT_TRUE(k.ChangesSomething());
    // The corrected invoice is untouched by its correction.
    EXPECT_EQ(original.lineCount, 2);
}

TEST(KorektaTest, NothingChangedIsToldApartFromAPartyOrLineChange) {
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    EXPECT_FALSE(k.ChangesSomething());
    // Retyping a price as another text of the same amount changes nothing.
    k.po.lines[0]->price = Waluta(KLString("12,5"));
    EXPECT_FALSE(k.ChangesSomething());
    // This edit and the one to the line's name move no amount, and no Calculate runs after them,
    // so the change has to be found by comparing the two sides themselves.
    k.po.buyer.address = KLString("ul. Krótka 1");
    EXPECT_TRUE(k.ChangesSomething());
    // The address goes back first, so that the next answer can come only from the line's name.
    k.po.buyer.address = KLString();
    k.po.lines[0]->name = KLString("Papier ksero");
    EXPECT_TRUE(k.ChangesSomething());
}

TEST(KorektaTest, SecondCorrectionStartsFromTheStateAfterTheFirst) {
    TempDir dir;
    Faktura original;
    FillOriginal(original);

    Korekta first;
    first.Begin(original, original, 1);
    first.number = KLString("KOR/00001/2026");
    first.issueDate = KLString("10.01.2026");
    first.reason = KLString("Zwrot części usługi");
    first.po.lines[1]->quantity = Waluta(KLString("1,5"));
    first.Calculate();
    ASSERT_TRUE(first.SaveToFile(dir.File("fkor_KOR_00001_2026.fkr").c_str()));

    // Another invoice's correction in the same folder is no earlier correction of this one.
    Faktura other;
    FillOriginal(other);
    // The issue date stays equal to that of original, so the number alone has to keep this
    // correction out of the result of FindEarlier.
    other.number = KLString("00013/2026");
    Korekta foreign;
    foreign.Begin(other, other, 1);
    foreign.number = KLString("KOR/00002/2026");
    foreign.DoZera();
    ASSERT_TRUE(foreign.SaveToFile(dir.File("fkor_KOR_00002_2026.fkr").c_str()));

    const std::vector<Korekta::Wczesniejsza> earlier =
        Korekta::FindEarlier(dir.path.c_str(), original.number, original.issueDate);
    // The entries are indexed below, so an empty result must stop the test here.
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_STREQ(earlier[0].number.data, "KOR/00001/2026");
    EXPECT_EQ(earlier[0].sequence, 1);

    Korekta loaded;
    ASSERT_TRUE(loaded.LoadFromFile(earlier[0].path.c_str()));
    Korekta second;
    // The invoice still supplies the reference, but the before side is what the first correction
    // left. Starting from original again would count the -50,00 at 8 % a second time.
    second.Begin(original, loaded.po, earlier.back().sequence + 1);
    EXPECT_EQ(second.sequence, 2);
    EXPECT_STREQ(second.originalNumber.data, "00012/2026");
    // Before the second: 37,50 / 8,63 / 46,13 and 150,00 / 12,00 / 162,00.
    ExpectTriple(second.przed.totals, {"187,50", "20,63", "208,13"}, "before the second");
    // Papier 12,50 -> 10,00: net 30,00, VAT 6,90, gross 36,90.
    second.po.lines[0]->price = Waluta(KLString("10"));
    second.Calculate();
    ASSERT_EQ(second.differences.size(), 2u);
    ExpectTriple(second.differences[0].roznica, {"-7,50", "-1,73", "-9,23"}, "23");
    ExpectTriple(second.differences[1].roznica, {"0,00", "0,00", "0,00"}, "8");
    // The after side carries both corrections, 30,00 + 150,00 = 180,00 net and 6,90 + 12,00 =
    // 18,90 VAT, while difference holds only the second.
    ExpectTriple(second.po.totals, {"180,00", "18,90", "198,90"}, "after the second");
    ExpectTriple(second.difference, {"-7,50", "-1,73", "-9,23"}, "overall");
}

TEST(KorektaTest, FileKeepsEverythingAndLoadsBack) {
    TempDir dir;
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 3);
    k.number = KLString("KOR/00007/2026");
    k.issueDate = KLString("12.01.2026");
    k.placeOfIssue = KLString("Kraków");
    k.reason = KLString("Rabat udzielony po sprzedaży");
    k.effect = Korekta::ZInnaData;
    k.effectDate = KLString("31.01.2026");
    k.originalKsefNumber = KLString("5260250274-20260105-0100A0B1C2D3-4E");
    k.po.buyer.address = KLString("ul. Nowa 2");
    k.po.lines[0]->discount = Waluta(KLString("10"));
    k.Calculate();
    // The name has no fkor_ prefix, so recognising the file cannot depend on one.
    const std::string path = dir.File("k.fkr");
    ASSERT_TRUE(k.SaveToFile(path.c_str()));
    EXPECT_TRUE(Korekta::IsKorektaFile(path.c_str()));

    Korekta back;
    ASSERT_TRUE(back.LoadFromFile(path.c_str()));
    // The first element is spelled out as std::pair because the element type is deduced from it;
    // the bare braces after it could not supply one.
    for (auto [a, b] : {std::pair{&k.number, &back.number},
                        {&k.issueDate, &back.issueDate},
                        {&k.placeOfIssue, &back.placeOfIssue},
                        {&k.reason, &back.reason},
                        {&k.effectDate, &back.effectDate},
                        {&k.originalNumber, &back.originalNumber},
                        {&k.originalIssueDate, &back.originalIssueDate},
                        {&k.originalKsefNumber, &back.originalKsefNumber}})
        EXPECT_STREQ(a->data, b->data);
    EXPECT_EQ(back.effect, Korekta::ZInnaData);
    EXPECT_EQ(back.sequence, 3);
    EXPECT_STREQ(back.po.buyer.address.data, "ul. Nowa 2");
    EXPECT_STREQ(back.przed.buyer.address.data, "");
    // The differences are worked out from the loaded sides: 12,50 less 10 % is 11,25, times 3 is
    // 33,75, and 33,75 - 37,50 = -3,75.
    back.Calculate();
    ExpectTriple(back.difference, {"-3,75", "-0,87", "-4,62"}, "overall");
    // The amount at the end is the gross difference, not the net one.
    EXPECT_STREQ(back.GetDescription().data, "KOR/00007/2026   12.01.2026   korekta do 00012/2026"
                                             "   Nabywca: Hurtownia Nowak,   różnica zł: -4,62");
    // Every text is found: its own, the reference and both sides.
    for (const char* text : {"rabat udzielony", "00012/2026", "4E", "Nowa 2", "Papier", "31.01"})
        EXPECT_TRUE(back.ContainsString(KLString(text))) << text;
    // A search that answered true to everything would pass the loop above; this text must not
    // match.
    EXPECT_FALSE(back.ContainsString(KLString("Kowalczyk")));
    // The name comes from the number, with each slash turned into an underscore, and not from the
    // path k was saved to.
    EXPECT_STREQ(k.GetFileName().data, ".kalmeno/archiwum/fkor_KOR_00007_2026.fkr");
}

TEST(KorektaTest, DamagedOrForeignFilesAreRefused) {
    TempDir dir;
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00001/2026");
    std::string bytes;
    ASSERT_TRUE(k.SaveToMemory(bytes));
    // The size is passed along, so zero bytes inside the data do not end it. A new Korekta for
    // each attempt keeps an earlier load from affecting the next.
    auto load = [](const std::string& file) {
        Korekta r;
        return r.LoadFromData(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    };
    // The whole data must load, or the refusals below would prove nothing about the damage.
    EXPECT_TRUE(load(bytes));
    // Cut short anywhere: never read past the end, always refused.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_FALSE(load(bytes.substr(0, cut))) << cut;
    std::string foreign = bytes;
    // Only the first four bytes differ from data that loads, so the refusal has to come from them.
    foreign[0] = 'F';
    foreign[1] = 'V';
    foreign[2] = 'A';
    foreign[3] = 'T';
    EXPECT_FALSE(load(foreign));
    std::string version = bytes;
    // Again a single difference from the good data, this time in byte 7.
    version[7] = 2;
    EXPECT_FALSE(load(version));
    // An invoice file is no correction.
    const std::string invoice = dir.File("f.fvt");
    ASSERT_TRUE(original.SaveToFile(invoice.c_str()));
    EXPECT_FALSE(Korekta::IsKorektaFile(invoice.c_str()));
    Korekta r;
    EXPECT_FALSE(r.LoadFromFile(invoice.c_str()));
    EXPECT_FALSE(r.LoadFromFile(dir.File("missing.fkr").c_str()));
}

} // namespace

#include "invoice/ArchiwumSearch.h"

namespace {

TEST(KorektaTest, ArchiveListsCorrectionsBesideInvoicesAndFindsThemByTheirTexts) {
    TempDir dir;
    Faktura original;
    FillOriginal(original);
    ASSERT_TRUE(original.SaveToFile(dir.File("fvat_00012_2026.fvt").c_str()));
    Korekta k;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00001/2026");
    k.issueDate = KLString("10.01.2026");
    k.reason = KLString("Zwrot towaru");
    // One unit fewer at 100,00 with 8 % VAT gives -100,00 - 8,00 = -108,00, the amount expected in
    // the description below.
    k.po.lines[1]->quantity = Waluta(KLString("1"));
    k.Calculate();
    ASSERT_TRUE(k.SaveToFile(dir.File("fkor_KOR_00001_2026.fkr").c_str()));
    // A damaged correction is still listed, marked, as a damaged invoice file is.
    std::string cut;
    ASSERT_TRUE(k.SaveToMemory(cut));
    cut.resize(cut.size() / 2);
    {
        FILE* f = std::fopen(dir.File("fkor_cut.fkr").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(cut.data(), 1, cut.size(), f);
        // Closing the file before the search makes sure that the buffered bytes have been written
        // out.
        std::fclose(f);
    }

    // A null search lists the whole folder. The check of Run is an EXPECT because ASSERT returns
    // without a value and cannot stand in a lambda that returns a vector.
    auto descriptions = [&](const char* search) {
        std::vector<ArchiwumSearch::Found> found;
        EXPECT_TRUE(ArchiwumSearch::Run(dir.path.c_str(), search, found, {}, 1));
        std::vector<std::string> lines;
        for (const auto& f : found)
            lines.emplace_back(f.description.data);
        // Sorting frees the test from the order in which files are found. Bytes decide, so "0"
        // comes before "K" and "K" before the lower-case "f".
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::string correction = "KOR/00001/2026   10.01.2026   korekta do 00012/2026   "
                                   "Nabywca: Hurtownia Nowak,   różnica zł: -108,00";
    const std::vector<std::string> all = descriptions(nullptr);
    ASSERT_EQ(all.size(), 3u);
    // Sorted: the invoice, the correction, the damaged file (named by its file).
    EXPECT_EQ(all[0].rfind("00012/2026", 0), 0u) << all[0];
    EXPECT_EQ(all[1], correction);
    EXPECT_EQ(all[2], std::string("fkor_cut.fkr") + ArchiwumSearch::DamagedMark);
    // The lower-case text finds "Zwrot towaru", so letter case does not matter, and the damaged
    // file is not among the results.
    EXPECT_EQ(descriptions("zwrot towaru"), std::vector<std::string>{correction});
    EXPECT_EQ(descriptions("KOR/00001").size(), 1u);
    // Found by the texts of its sides too, like the invoice itself.
    EXPECT_EQ(descriptions("Usługa").size(), 2u);
    EXPECT_TRUE(descriptions("Kowalczyk").empty());
}

} // namespace

#include "invoice/NumerKorekty.h"

namespace {

// The format takes the running number first and the year second, both as integers. An unusable
// format is not an error for Numer: it still answers, with the same number that the first format
// gives.
TEST(KorektaTest, NumberFormatIsReadByItselfNeverByPrintf) {
    // A width is a minimum, so %05i pads 7 to 00007 while %02d leaves 2026 whole. A doubled %%
    // prints one percent sign and does not count as a field.
    const struct {
        const char* format;
        bool usable;
        const char* number; // of 7 in 2026
    } cases[] = {
        {"KOR/%05i/%04i", true, "KOR/00007/2026"},
        {"K%d-%d", true, "K7-2026"},
        {"%i/%02d 100%%", true, "7/2026 100%"},
        {"KOR/%05i", false, "KOR/00007/2026"},    // one field: the default is used
        {"%i/%i/%i", false, "KOR/00007/2026"},    // three fields
        {"%s/%i", false, "KOR/00007/2026"},       // a text field would read any memory
        {"%n%i%i", false, "KOR/00007/2026"},      // and %n would write it
        {"%999i/%i", false, "KOR/00007/2026"},    // a width beyond two digits
        {"KOR %i/%i %", false, "KOR/00007/2026"}, // a lone % at the end
        {"", false, "KOR/00007/2026"},
    };
    // Both functions are checked on the same format, so the verdict and the number actually
    // produced cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(numer_korekty::FormatPoprawny(KLString(c.format)), c.usable) << c.format;
        EXPECT_STREQ(numer_korekty::Numer(KLString(c.format), 7, 2026).data, c.number) << c.format;
    }
}

} // namespace

// The e-invoice of a correction (RodzajFaktury KOR): every document made is checked against
// the official FA(3) schema, its values read back by XPath against figures worked out by hand.
#include "Fa3Schema.h"

#include "invoice/Korekta.h"
#include "ksef/KsefDocument.h"
#include "tests/support/SampleInvoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// 2026-01-05 12:00 UTC.
constexpr std::time_t kCreated = 1767614400;

// The corrected invoice: Papier 12,50 x 3 at 23 % (37,50 / 8,63) and Usługa 100 x 2 at 8 %
// (200,00 / 16,00), a seller and a buyer with valid NIPs.
void FillOriginal(Faktura& f) {
    // Number, dates, parties and both lines are what the tests below read back from the document,
    // so changing a value here shifts their expected figures.
    f.number = KLString("00012/2026");
    f.issueDate = KLString("05.01.2026");
    f.saleDate = KLString("05.01.2026");
    f.placeOfIssue = KLString("Kraków");
    f.seller.name = KLString("Sprzedawca Sp. z o.o.");
    f.seller.address = KLString("ul. Długa 1");
    f.seller.postalCode = KLString("31-000");
    f.seller.town = KLString("Kraków");
    f.seller.idNumber = KLString("6770065406");
    f.buyer.name = KLString("Hurtownia Nowak");
    f.buyer.address = KLString("ul. Krótka 2");
    f.buyer.postalCode = KLString("00-950");
    f.buyer.town = KLString("Warszawa");
    f.buyer.idNumber = KLString("5260250274");
    // Two different rates, so that a change to one line shows in its own rate's fields while the
    // other group's difference stays at zero.
    f.lines[0] = NewLine("Papier", "12,50", "szt.", "23", "3", "0");
    f.lines[1] = NewLine("Usługa", "100", "godz.", "8", "2", "0");
    f.lineCount = 2;
}

// One edit of a started correction with the differences it must give, each being the figure after
// the edit minus the figure before it.
struct Case {
    const char* name;
    // Runs after Begin and the heading fields but before Build, and edits the state after the
    // correction, k.po.
    std::function<void(Korekta&)> change;
    // Fa's P_13_1, P_14_1, P_13_2, P_14_2, P_13_3, P_14_3 ("<none>" when not stated) and P_15.
    std::vector<std::string> sums;
    // The gross difference, which is the sum of the net and VAT differences: -50.00 and -4.00 give
    // -54.00.
    std::string p15;
    // Rows of the document without the StanPrzed mark; a correction to zero leaves none.
    size_t linesAfter;
};

TEST(KsefKorekta, DocumentsOfTheKindKorAreValidAndStateTheDifferences) {
    // Checked first, so that a schema that did not load is reported with its own errors and not as
    // invalid documents.
    ASSERT_TRUE(Fa3Schema::Instance().Loaded()) << Fa3Schema::Instance().loadErrors;
    const std::vector<Case> cases = {
        {"quantity 2 -> 1,5",
         [](Korekta& k) { k.po.lines[1]->quantity = Waluta(KLString("1,5")); },
         {"0.00", "0.00", "-50.00", "-4.00", "<none>", "<none>"},
         "-54.00",
         2},
        {"rate 8 -> 23: 200,00 moves, VAT 46,00 for 16,00",
         [](Korekta& k) { k.po.lines[1]->vatRateText = KLString("23"); },
         {"200.00", "46.00", "-200.00", "-16.00", "<none>", "<none>"},
         "30.00",
         2},
        {"a line added at 5 %: 0,99 x 7 = 6,93, VAT 0,35",
         [](Korekta& k) {
             // Index 2 is the first free place after the two lines taken over from the original,
             // and lineCount has to rise with it to keep the lines compact.
             k.po.lines[2] = NewLine("Kabel", "0,99", "m", "5", "7", "0");
             k.po.lineCount = 3;
         },
         {"0.00", "0.00", "0.00", "0.00", "6.93", "0.35"},
         "7.28",
         3},
        {"to zero",
         [](Korekta& k) { k.DoZera(); },
         {"-37.50", "-8.63", "-200.00", "-16.00", "<none>", "<none>"},
         "-262.13",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh original and correction for each case, so that one edit does not leak into the
        // next.
        Faktura original;
        FillOriginal(original);
        Korekta k;
        // Has to come before the edits: it fills k.po with the original's lines, which the cases
        // then reach by index.
        k.Begin(original, original, 1);
        k.number = KLString("KOR/00001/2026");
        k.issueDate = KLString("20.01.2026");
        k.placeOfIssue = KLString("Kraków");
        k.reason = KLString("Zwrot towaru");
        c.change(k);
        KsefDocument document;
        // A fixed creation time keeps the document independent of the clock.
        document.createdAt = kCreated;
        // The first problem is read only when there is one, since indexing an empty vector is
        // undefined.
        ASSERT_TRUE(document.Build(k)) << (document.problems.empty() ? "" : document.problems[0]);
        std::string errors;
        EXPECT_TRUE(Fa3Schema::Instance().Validate(document.xml, errors)) << errors;
        Fa3Reader r(document.xml);
        EXPECT_EQ(r.One("//fa:Fa/fa:RodzajFaktury"), "KOR");
        EXPECT_EQ(r.One("//fa:Fa/fa:P_2"), "KOR/00001/2026");
        EXPECT_EQ(r.One("//fa:Fa/fa:P_1"), "2026-01-20");
        EXPECT_EQ(r.One("//fa:Fa/fa:PrzyczynaKorekty"), "Zwrot towaru");
        // No effect was chosen in this test; the next one sets ZInnaData and gets 3.
        EXPECT_EQ(r.One("//fa:Fa/fa:TypKorekty"), "2");
        EXPECT_EQ(r.One("//fa:DaneFaKorygowanej/fa:DataWystFaKorygowanej"), "2026-01-05");
        EXPECT_EQ(r.One("//fa:DaneFaKorygowanej/fa:NrFaKorygowanej"), "00012/2026");
        // Stated because originalKsefNumber was left unset; with a number, NrKSeF takes its place,
        // as the next test shows.
        EXPECT_EQ(r.One("//fa:DaneFaKorygowanej/fa:NrKSeFN"), "1");
        // In the same order as Case::sums, since the loop pairs the two by index.
        const char* fields[] = {"P_13_1", "P_14_1", "P_13_2", "P_14_2", "P_13_3", "P_14_3"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(r.One(std::string("//fa:Fa/fa:") + fields[i]), c.sums[size_t(i)])
                << fields[i];
        EXPECT_EQ(r.One("//fa:Fa/fa:P_15"), c.p15);
        // The lines before, marked StanPrzed, then the lines after.
        EXPECT_EQ(r.All("//fa:FaWiersz[fa:StanPrzed='1']/fa:P_7"),
                  (std::vector<std::string>{"Papier", "Usługa"}));
        EXPECT_EQ(r.All("//fa:FaWiersz[not(fa:StanPrzed)]").size(), c.linesAfter);
        // The parties did not change: no Podmiot1K, Podmiot2K.
        EXPECT_FALSE(r.Has("//fa:Podmiot1K"));
        EXPECT_FALSE(r.Has("//fa:Podmiot2K"));
    }
}

TEST(KsefKorekta, ChangedBuyerKsefNumberAndAnotherDateAreStated) {
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00002/2026");
    k.issueDate = KLString("20.01.2026");
    k.reason = KLString("Błędny adres nabywcy");
    // This effect needs effectDate too; without it Build refuses, as the test of problems below
    // shows.
    k.effect = Korekta::ZInnaData;
    k.effectDate = KLString("31.01.2026");
    k.originalKsefNumber = KLString("6770065406-20260105-0100A0B1C2D3-4E");
    // Only the state after is edited, so the old address can still be stated in Podmiot2K.
    k.po.buyer.address = KLString("ul. Nowa 3");
    KsefDocument document;
    document.createdAt = kCreated;
    ASSERT_TRUE(document.Build(k)) << (document.problems.empty() ? "" : document.problems[0]);
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(document.xml, errors)) << errors;
    Fa3Reader r(document.xml);
    EXPECT_EQ(r.One("//fa:Fa/fa:TypKorekty"), "3");
    EXPECT_EQ(r.One("//fa:DodatkowyOpis[fa:Klucz='Data skutku korekty']/fa:Wartosc"), "2026-01-31");
    EXPECT_EQ(r.One("//fa:DaneFaKorygowanej/fa:NrKSeF"), "1");
    EXPECT_EQ(r.One("//fa:DaneFaKorygowanej/fa:NrKSeFFaKorygowanej"),
              "6770065406-20260105-0100A0B1C2D3-4E");
    EXPECT_FALSE(r.Has("//fa:NrKSeFN"));
    // The buyer as the document states it now, and as the corrected invoice had it.
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:Adres/fa:AdresL1"), "ul. Nowa 3");
    EXPECT_EQ(r.One("//fa:Podmiot2K/fa:Adres/fa:AdresL1"), "ul. Krótka 2");
    // The NIP did not change, yet it is repeated: the earlier buyer is stated with its
    // identification, not just the field that differs.
    EXPECT_EQ(r.One("//fa:Podmiot2K/fa:DaneIdentyfikacyjne/fa:NIP"), "5260250274");
    EXPECT_FALSE(r.Has("//fa:Podmiot1K"));
    // A new address moves no amount, and the zero difference is still written.
    EXPECT_EQ(r.One("//fa:Fa/fa:P_15"), "0.00");

    // The schema bites: the same document without the corrected invoice's data is refused.
    std::string broken = document.xml;
    const size_t from = broken.find("<DaneFaKorygowanej>");
    const size_t to = broken.find("</DaneFaKorygowanej>");
    // Both positions must be real before the erase, which throws when its start lies past the end
    // of the string.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The length runs through the closing tag, so the XML stays well formed and the refusal comes
    // from the schema, not from parsing.
    broken.erase(from, to + std::string("</DaneFaKorygowanej>").size() - from);
    EXPECT_FALSE(Fa3Schema::Instance().Validate(broken, errors));
}

// Three faults at once: no reason, an effect without its date, and a rate with no counterpart.
// Build must report them together instead of stopping at the first.
TEST(KsefKorekta, ProblemsAreListedAndNothingIsBuilt) {
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00003/2026");
    k.issueDate = KLString("20.01.2026");
    k.effect = Korekta::ZInnaData;
    // Index 0 here is "Pozycja 1" in the message, which counts from one.
    k.po.lines[0]->vatRateText = KLString("17");
    KsefDocument document;
    document.createdAt = kCreated;
    EXPECT_FALSE(document.Build(k));
    EXPECT_TRUE(document.xml.empty());
    std::string all;
    // Joined into one text, so that the checks do not depend on the order of the problems.
    for (const std::string& p : document.problems)
        all += p + "\n";
    EXPECT_NE(all.find("Przyczyna korekty: brak przyczyny"), std::string::npos) << all;
    EXPECT_NE(all.find("Data skutku korekty"), std::string::npos) << all;
    EXPECT_NE(all.find("Pozycja 1: stawka VAT '17'"), std::string::npos) << all;
}

} // namespace

#include "ksef/KsefCommand.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <iterator>

namespace {

// Takes the correction through its saved file and the command, so a value lost in saving or
// loading would show in the XML.
TEST(KsefKorekta, CommandLineTakesACorrectionFile) {
    TempDir dir;
    Faktura original;
    FillOriginal(original);
    Korekta k;
    k.Begin(original, original, 1);
    k.number = KLString("KOR/00004/2026");
    k.issueDate = KLString("20.01.2026");
    k.reason = KLString("Rabat");
    k.po.lines[0]->discount = Waluta(KLString("10"));
    const std::string source = dir.File("fkor_KOR_00004_2026.fkr");
    ASSERT_TRUE(k.SaveToFile(source.c_str()));
    const std::string out = dir.File("kor.xml");
    // Writable copies, because the command takes char* arguments; they must outlive the arrays
    // that point into them.
    std::string a = source, b = out;
    char* arguments[] = {a.data(), b.data()};
    // The arguments are the source and the target, without a program name in front.
    ASSERT_EQ(KsefCommand(2, arguments, stderr), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(xml, errors)) << errors;
    Fa3Reader r(xml);
    EXPECT_EQ(r.One("//fa:Fa/fa:RodzajFaktury"), "KOR");
    // 10 % off 12,50: 11,25 x 3 = 33,75, VAT 7,76: -3,75 and -0,87.
    EXPECT_EQ(r.One("//fa:Fa/fa:P_13_1"), "-3.75");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_14_1"), "-0.87");
    // The 8 % line is untouched, so the total is just -3.75 and -0.87.
    EXPECT_EQ(r.One("//fa:Fa/fa:P_15"), "-4.62");

    // A damaged correction file writes nothing.
    std::string bytes;
    ASSERT_TRUE(k.SaveToMemory(bytes));
    {
        // Overwrites the same source path with the first half of the bytes; the block closes the
        // stream, so the cut file is on disk before the command reads it.
        std::ofstream cut(source, std::ios::binary | std::ios::trunc);
        cut.write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    // A new target name, since kor.xml already exists from the first run and would hide whether
    // anything was written.
    std::string c = dir.File("none.xml");
    char* again[] = {a.data(), c.data()};
    EXPECT_EQ(KsefCommand(2, again, stderr), 1);
    EXPECT_FALSE(std::filesystem::exists(c));
}

} // namespace

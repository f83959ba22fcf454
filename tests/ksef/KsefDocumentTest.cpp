/*
 * Checks how KsefDocument turns a Faktura into FA(3) XML. A typical test fills an exportable
 * invoice, changes the part under test, runs it through BuildValid, and reads the XML back with
 * Fa3Reader's XPath queries. Two shared helpers then compare lines and rate sums with the figures
 * the invoice itself computed, so the document must not calculate amounts of its own that differ.
 * Refusal tests use Build, Export or Write directly and check the exact problem texts, the empty
 * xml and the untouched target file. The invoice has to be complete before Build runs, because the
 * XML is read from the document's xml field afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Fa3Schema.h"
#include "KsefInvoices.h"
#include "invoice/Faktura.h"
#include "ksef/KsefDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// Builds the document and checks it against the official schema.
void BuildValid(Faktura& f, KsefDocument& document) {
    // The result is kept and asserted only after the problems are joined, so a refused invoice
    // shows its reasons in the failure message. The ASSERT macros return from this helper alone,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE; without that a test would go on to read an
    // empty or invalid document.
    const bool built = document.Build(f);
    std::string problems;
    for (const std::string& p : document.problems)
        problems += p + "\n";
    ASSERT_TRUE(built) << problems;
    ASSERT_FALSE(document.xml.empty());
    std::string errors;
    // The failure output is cut to 4000 bytes of XML, which keeps a failing invoice with very many
    // lines readable.
    ASSERT_TRUE(Fa3Schema::Instance().Validate(document.xml, errors))
        << errors << "\n"
        << document.xml.substr(0, 4000);
}

// The summary fields a rate text of the tests adds to: the expected mapping, written out.
struct SumFields {
    // Element name without path or prefix; the helpers add "/fa:Faktura/fa:Fa/fa:" in front.
    const char* net;
    const char* vat; // nullptr: the field has no tax amount
};
// Several rate texts share one field pair: "23", "22" and "22%" go to P_13_1 and P_14_1, and "np"
// and "nd" both go to P_13_8. A test that uses a new rate text needs an entry here, or
// ExpectSumsOfTheInvoice stops with "rate of the test".
const std::map<std::string, SumFields>& FieldsOfRate() {
    static const std::map<std::string, SumFields> fields = {
        {"23", {"P_13_1", "P_14_1"}}, {"22", {"P_13_1", "P_14_1"}}, {"22%", {"P_13_1", "P_14_1"}},
        {"8", {"P_13_2", "P_14_2"}},  {"7", {"P_13_2", "P_14_2"}},  {"5", {"P_13_3", "P_14_3"}},
        {"3", {"P_13_3", "P_14_3"}},  {"0", {"P_13_6_1", nullptr}}, {"zw", {"P_13_7", nullptr}},
        {"np", {"P_13_8", nullptr}},  {"nd", {"P_13_8", nullptr}},
    };
    return fields;
}

long long Field(const Fa3Reader& r, const std::string& name) {
    const std::string text = r.One("/fa:Faktura/fa:Fa/fa:" + name);
    EXPECT_NE(text, "<none>") << name;
    return HundredthsOfText(text);
}

// The document's sums per rate group and its amount due equal the invoice's own rate sums
// and total to the grosz; fields of groups with no line are absent.
void ExpectSumsOfTheInvoice(const Faktura& f, const Fa3Reader& r) {
    // Keyed by field and not by rate, because rates that share a field must be added up first.
    // Totals are long long hundredths, since one amount of 21474836,47 is already 2147483647
    // hundredths, the top of a signed 32-bit integer.
    std::map<std::string, long long> expected;
    for (int j = 0; j < f.vatSumCount; ++j) {
        const Suma& sum = *f.vatSums[j];
        const auto found = FieldsOfRate().find(sum.rate.data);
        // Must be fatal: the next lines dereference the iterator, which is not valid for a rate
        // that has no entry.
        ASSERT_NE(found, FieldsOfRate().end()) << "rate of the test: " << sum.rate.data;
        // Indexing creates the key even when the sum is zero. A group whose lines come to 0,00 is
        // therefore still expected in the document, with the value 0; only a group without an
        // entry in vatSums has to be absent.
        expected[found->second.net] += HundredthsOfText(sum.net.ToString(false).data);
        // Exempt, zero-rated and untaxed groups have no tax field, so a "zw" sum adds to P_13_7
        // and nothing else.
        if (found->second.vat)
            expected[found->second.vat] += HundredthsOfText(sum.vatAmount.ToString(false).data);
    }
    // The full list is walked, and not just the expected keys, so a sum written to a wrong field
    // is noticed. It also holds fields such as P_13_4 and P_13_5 that no rate text in FieldsOfRate
    // maps to; these must be absent from each document checked here.
    static const char* all[] = {"P_13_1", "P_14_1", "P_13_2",   "P_14_2",   "P_13_3",   "P_14_3",
                                "P_13_4", "P_13_5", "P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_7",
                                "P_13_8", "P_13_9", "P_13_10",  "P_13_11"};
    for (const char* name : all) {
        const auto it = expected.find(name);
        if (it == expected.end())
            EXPECT_FALSE(r.Has(std::string("/fa:Faktura/fa:Fa/fa:") + name)) << name;
        else
            EXPECT_EQ(Field(r, name), it->second) << name;
    }
    // The amount due is compared with the invoice's own gross total and not with a sum of the
    // fields above, so a difference between the two ways of totalling would show.
    EXPECT_EQ(Field(r, "P_15"), HundredthsOfText(f.totals.gross.ToString(false).data));
}

// Every line appears with its own number and the invoice's computed figures.
void ExpectLinesOfTheInvoice(const Faktura& f, const Fa3Reader& r) {
    const std::vector<std::string> numbers = r.All("//fa:FaWiersz/fa:NrWierszaFa");
    // The count checks are fatal because the loop indexes all four lists by line number. They also
    // catch a line that lacks one of the elements: the values after it would move up by one and be
    // compared with the wrong line.
    ASSERT_EQ(int(numbers.size()), f.lineCount);
    const std::vector<std::string> quantities = r.All("//fa:FaWiersz/fa:P_8B");
    const std::vector<std::string> prices = r.All("//fa:FaWiersz/fa:P_9A");
    const std::vector<std::string> values = r.All("//fa:FaWiersz/fa:P_11");
    ASSERT_EQ(int(quantities.size()), f.lineCount);
    ASSERT_EQ(int(prices.size()), f.lineCount);
    ASSERT_EQ(int(values.size()), f.lineCount);
    for (int i = 0; i < f.lineCount; ++i) {
        const Sprzedaz& line = *f.lines[i];
        // Line numbers start at 1 and follow the order of f.lines, so lines[0] must be stated as
        // "1".
        EXPECT_EQ(numbers[size_t(i)], std::to_string(i + 1));
        // Both sides go through HundredthsOfText, so the comparison is of values and does not
        // depend on how the invoice and the XML spell a number.
        EXPECT_EQ(HundredthsOfText(quantities[size_t(i)]),
                  HundredthsOfText(line.quantity.ToString(false).data))
            << i;
        EXPECT_EQ(HundredthsOfText(prices[size_t(i)]),
                  HundredthsOfText(line.netUnitPrice.ToString(false).data))
            << i;
        EXPECT_EQ(HundredthsOfText(values[size_t(i)]),
                  HundredthsOfText(line.netValue.ToString(false).data))
            << i;
    }
}

TEST(KsefDocumentTest, SchemaSetIsPresent) {
    ASSERT_TRUE(Fa3Schema::Instance().Loaded())
        << "The FA(3) schema set is missing or unreadable at " << Fa3Schema::Instance().path
        << " (set KALMENO_KSEF_SCHEMA_DIR): " << Fa3Schema::Instance().loadErrors;
    // The check has teeth: a document without the seller's NIP is refused.
    Faktura f;
    // The unchanged invoice has to pass first; otherwise the refusal further down could come from
    // a fault that was there before the NIP was removed.
    FillExportableInvoice(f);
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    std::string broken = document.xml;
    const std::string nip = "<NIP>5260250274</NIP>";
    // Makes sure there is something to erase: with npos as the position, erase would throw
    // std::out_of_range instead of giving a readable failure.
    ASSERT_NE(broken.find(nip), std::string::npos);
    broken.erase(broken.find(nip), nip.size());
    std::string errors;
    EXPECT_FALSE(Fa3Schema::Instance().Validate(broken, errors));
    // The message has to mention Nazwa, the neighbour of the removed NIP, which ties the refusal
    // to that place in the document and not to some unrelated fault.
    EXPECT_NE(errors.find("Nazwa"), std::string::npos) << errors;
}

// Pins literal values for the invoice that FillExportableInvoice makes. The other tests change one
// part of that invoice, so a change to the filled values shows up here first.
TEST(KsefDocumentTest, OneLineInvoiceStatesPartiesDatesLineSumsAndPayment) {
    Faktura f;
    FillExportableInvoice(f);
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);

    EXPECT_EQ(r.One("//fa:Naglowek/fa:KodFormularza"), "FA");
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:NIP"), "5260250274");
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:Nazwa"), "Firma Kowalski");
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:Adres/fa:KodKraju"), "PL");
    // The street goes to the first address line; postal code and town are joined by a space on the
    // second.
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:Adres/fa:AdresL1"), "ul. Długa 5");
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:Adres/fa:AdresL2"), "30-001 Kraków");
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:NIP"), "7770000005");
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:Nazwa"), "Hurtownia Nowak");
    // A buyer is identified either by NIP or by the BrakID mark. Having found the NIP above, the
    // test makes sure the mark is not written as well.
    EXPECT_FALSE(r.Has("//fa:Podmiot2//fa:BrakID"));
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:Adres/fa:AdresL1"), "ul. Krótka 1");
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:Adres/fa:AdresL2"), "00-950 Warszawa");

    EXPECT_EQ(r.One("//fa:Fa/fa:KodWaluty"), "PLN");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_1"), "2026-01-05");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_1M"), "Kraków");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_2"), "00007/2026");
    // Stated because the sale was one day before the issue date in P_1; with equal dates P_6 is
    // left out, as the sale date test shows.
    EXPECT_EQ(r.One("//fa:Fa/fa:P_6"), "2026-01-04");
    EXPECT_EQ(r.One("//fa:Fa/fa:RodzajFaktury"), "VAT");

    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_7"), "Papier A4");
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_8A"), "ryza");
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_12"), "23");
    ExpectLinesOfTheInvoice(f, r);
    ExpectSumsOfTheInvoice(f, r);

    // An ordinary domestic invoice: no exemption, no special procedure.
    EXPECT_EQ(r.One("//fa:Adnotacje/fa:Zwolnienie/fa:P_19N"), "1");
    EXPECT_EQ(r.One("//fa:Adnotacje/fa:PMarzy/fa:P_PMarzyN"), "1");
    // Form 1 is what the text "Gotówka" gives in the payment test. The seller's account is still
    // stated below, so it does not depend on the payment being a transfer.
    EXPECT_EQ(r.One("//fa:Platnosc/fa:FormaPlatnosci"), "1");
    EXPECT_EQ(r.One("//fa:Platnosc/fa:RachunekBankowy/fa:NrRB"), "12345678901234567890123456");
    EXPECT_EQ(r.One("//fa:Platnosc/fa:RachunekBankowy/fa:NazwaBanku"), "PKO BP");
}

TEST(KsefDocumentTest, EveryRateTextMapsToItsCodeAndItsSumField) {
    struct Case {
        // The rate as typed on the invoice and the P_12 code expected for it. The two differ for
        // "0", which becomes "0 KR", for "np" and "nd", which both become "np I", and for "22%",
        // which loses its sign.
        const char* rate;
        const char* code;
    } cases[] = {
        {"23", "23"},  {"22", "22"}, {"8", "8"},     {"7", "7"},     {"5", "5"},    {"3", "3"},
        {"0", "0 KR"}, {"zw", "zw"}, {"np", "np I"}, {"nd", "np I"}, {"22%", "22"},
    };
    Faktura f;
    FillExportableInvoice(f);
    // The filled line is removed so that the document's lines match the cases one to one. The
    // array holds plain pointers, so the line is deleted first, then the slot and the count are
    // reset before AddLine starts again from an empty invoice.
    delete f.lines[0];
    f.lines[0] = nullptr;
    f.lineCount = 0;
    int n = 0;
    for (const Case& c : cases) {
        // Price and quantity both grow with n, so each case has a different value: 7,33 x 1 =
        // 7,33, then 14,33 x 2 = 28,66, then 21,33 x 3 = 63,99. Equal values could hide an amount
        // that landed in another rate's field.
        ++n;
        AddLine(f, NewLine("Towar", (std::to_string(n * 7) + ",33").c_str(), "szt.", c.rate,
                           std::to_string(n).c_str(), "0"));
    }
    // A second line of the basic rate adds to the same group.
    AddLine(f, NewLine("Towar", "0,99", "szt.", "23", "7", "0"));
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);
    const std::vector<std::string> codes = r.All("//fa:FaWiersz/fa:P_12");
    // One more than the cases, for the extra 23 % line. The loop then compares only the first
    // ones, which relies on the document keeping the invoice's line order.
    ASSERT_EQ(codes.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(codes[i], cases[i].code) << cases[i].rate;
    ExpectLinesOfTheInvoice(f, r);
    // P_13_1 here gathers four lines: 7,33 at "23", 28,66 at "22", 850,63 at "22%" and the extra
    // 0,99 x 7 = 6,93, together 893,55. Writing only the last line or the last rate of a group
    // would fail.
    ExpectSumsOfTheInvoice(f, r);
    // An exempt line makes the invoice state an exemption and its basis.
    EXPECT_EQ(r.One("//fa:Zwolnienie/fa:P_19"), "1");
    // P_19 with its basis and P_19N exclude each other: this invoice has a "zw" line, so it must
    // carry the first pair and not the mark of an invoice without exemption.
    EXPECT_TRUE(r.Has("//fa:Zwolnienie/fa:P_19A"));
    EXPECT_FALSE(r.Has("//fa:Zwolnienie/fa:P_19N"));
}

TEST(KsefDocumentTest, DiscountIsInTheUnitPriceRoundedPerUnit) {
    // The invoice's own worked example: 10.99 less 15 % is 9.34 a unit, three make 28.02,
    // VAT 22 % of that is 6.16.
    Faktura f;
    FillExportableInvoice(f);
    delete f.lines[0];
    // The arguments are name, price, unit, rate, quantity and discount. The new line takes the
    // freed slot, so lineCount stays as it was.
    f.lines[0] = NewLine("Usługa", "10,99", "godz.", "22", "3", "15");
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);
    // 10,99 x 0,85 is 9,3415, rounded to 9,34 before it is multiplied by the quantity. The later
    // steps start from rounded figures too: 28,02 x 0,22 = 6,1644 gives 6,16, and 28,02 + 6,16 =
    // 34,18.
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_9A"), "9.34");
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_11"), "28.02");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_14_1"), "6.16");
    EXPECT_EQ(r.One("//fa:Fa/fa:P_15"), "34.18");
    EXPECT_FALSE(r.Has("//fa:FaWiersz/fa:P_10")); // the discount is not taken off twice
    ExpectLinesOfTheInvoice(f, r);
    ExpectSumsOfTheInvoice(f, r);
}

TEST(KsefDocumentTest, AmountsAtTheEdgeOfTheRangeStayExact) {
    // 21474836,47 is 2147483647 hundredths, the largest signed 32-bit value. At the other end,
    // 0,01 x 0,01 is far below one grosz and 0,05 x 0,1 is exactly half of one. Results are
    // compared with the invoice's own netValue and not with literals, so the point is that
    // document and invoice agree, whatever the invoice makes of the product.
    struct Case {
        const char* price;
        const char* quantity;
        const char* discount;
    } cases[] = {
        {"21474836,47", "1", "0"},   {"-21474836,47", "1", "0"},
        {"21474836,47", "-1", "0"},  {"0,01", "0,01", "0"},
        {"0,05", "0,1", "0"},        {"21474836,47", "21474836,47", "0"},
        {"21474836,47", "1", "100"}, {"0", "0", "0"},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        delete f.lines[0];
        // A negative line stays allowed while the amount due is not below zero: the first line
        // takes the figures without their signs.
        auto magnitude = [](const char* text) { return text[0] == '-' ? text + 1 : text; };
        // For the price -21474836,47 the two net values cancel out and the tax on the first line
        // is left, so the amount due stays above zero. Different rates keep the lines in separate
        // fields: P_13_1 gets the positive sum and P_13_7 the negative one. The magnitude helper
        // returns a pointer into the same literal, just past the minus sign.
        f.lines[0] =
            NewLine("Towar", magnitude(c.price), "szt.", "23", magnitude(c.quantity), c.discount);
        AddLine(f, NewLine("Towar", c.price, "szt.", "zw", c.quantity, c.discount));
        KsefDocument document;
        // Set before the build so that a failure inside the helpers also names the case.
        SCOPED_TRACE(std::string(c.price) + " x " + c.quantity);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        ExpectLinesOfTheInvoice(f, r);
        ExpectSumsOfTheInvoice(f, r);
    }
}

TEST(KsefDocumentTest, TextsWithMarkupCharactersAndPolishLettersReadBackUnchanged) {
    // Holds each character that XML treats specially, the sequence "]]>", and a literal "&amp;".
    // The last one must come back as those five characters: its ampersand has to be escaped again
    // and not taken for an entity already written.
    const char* seller = "A & B <Spółka> \"Cudzysłów\" 'apostrof' ]]> &amp;";
    const char* buyer = "Zażółć gęślą jaźń & ŻÓŁW";
    const char* line = "Śruba <M8> & \"nakrętka\"";
    const char* place = "Łódź & okolice";
    Faktura f;
    FillExportableInvoice(f);
    f.seller.name = KLString(seller);
    f.buyer.name = KLString(buyer);
    f.placeOfIssue = KLString(place);
    f.lines[0]->name = KLString(line);
    f.lines[0]->unit = KLString("m²");
    // This text matches no known payment form, so it is carried as a free description and read
    // back from OpisPlatnosci below.
    f.paymentMethod = KLString("Barter <3 & \"inne\"");
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    // Looks at the raw text, before any parser has worked on it: a name in angle brackets must not
    // appear there as if it were a tag.
    EXPECT_EQ(document.xml.find("<Spółka>"), std::string::npos);
    EXPECT_EQ(document.xml.find("<M8>"), std::string::npos);
    const Fa3Reader r(document.xml);
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:Nazwa"), seller);
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:Nazwa"), buyer);
    EXPECT_EQ(r.One("//fa:Fa/fa:P_1M"), place);
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_7"), line);
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_8A"), "m²");
    EXPECT_EQ(r.One("//fa:Platnosc/fa:OpisPlatnosci"), "Barter <3 & \"inne\"");
}

TEST(KsefDocumentTest, BlanksInTextsAreCollapsedAsTheSchemaReadsThem) {
    Faktura f;
    FillExportableInvoice(f);
    // Leading and trailing blanks go, and each run of spaces and tabs becomes one space. Tab and
    // newline thus count as blanks and are not refused, unlike \x01 in the problem table.
    f.seller.name = KLString("  Firma \t  Kowalski  ");
    f.lines[0]->name = KLString("Papier\nA4");
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);
    EXPECT_EQ(r.One("//fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:Nazwa"), "Firma Kowalski");
    EXPECT_EQ(r.One("//fa:FaWiersz/fa:P_7"), "Papier A4");
}

// The presence of a digit decides. Texts without one give BrakID, while a text such as
// "777-000-00-06" is taken as a NIP and refused for its check digit. This leniency is for the
// buyer only: a seller with a blank number is a problem.
TEST(KsefDocumentTest, BuyerWithNoDigitsInItsIdentificationIsABuyerWithNoTaxNumber) {
    // A private person: nothing, or words but no number.
    for (const char* text : {"", "   ", "brak", "osoba prywatna"}) {
        Faktura f;
        FillExportableInvoice(f);
        f.buyer.idNumber = KLString(text);
        KsefDocument document;
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:BrakID"), "1");
        EXPECT_FALSE(r.Has("//fa:Podmiot2//fa:NIP"));
        EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:Nazwa"), "Hurtownia Nowak");
    }
}

TEST(KsefDocumentTest, BuyerWithNeitherNameNorAddressIsRefused) {
    // What the law requires of a private buyer too: a name and an address.
    Faktura f;
    FillExportableInvoice(f);
    // A default Osoba has no identification either, yet only two problems are expected: the
    // missing tax number is accepted, the missing name and address are not.
    f.buyer = Osoba();
    KsefDocument document;
    EXPECT_FALSE(document.Build(f));
    const std::vector<std::string> expected = {"Nazwa nabywcy: brak nazwy",
                                               "Adres nabywcy: brak adresu"};
    // Compares the whole list, so an additional problem or another order would fail as well.
    EXPECT_EQ(document.problems, expected);
    EXPECT_TRUE(document.xml.empty());
}

TEST(KsefDocumentTest, AddressLinesFollowWhatThePartyHolds) {
    struct Case {
        const char* address;
        const char* postalCode;
        const char* town;
        const char* line1; // nullptr: no address in the document
        const char* line2; // nullptr: no second line
    } cases[] = {
        {"ul. Krótka 1", "00-950", "Warszawa", "ul. Krótka 1", "00-950 Warszawa"},
        {"ul. Krótka 1", "", "Warszawa", "ul. Krótka 1", "Warszawa"},
        {"ul. Krótka 1", "00-950", "", "ul. Krótka 1", "00-950"},
        {"ul. Krótka 1", "", "", "ul. Krótka 1", nullptr},
        {"", "00-950", "Warszawa", "00-950 Warszawa", nullptr},
        {"", "", "Warszawa", "Warszawa", nullptr},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        f.buyer.address = KLString(c.address);
        f.buyer.postalCode = KLString(c.postalCode);
        f.buyer.town = KLString(c.town);
        KsefDocument document;
        SCOPED_TRACE(std::string(c.address) + "|" + c.postalCode + "|" + c.town);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        if (c.line1)
            EXPECT_EQ(r.One("//fa:Podmiot2/fa:Adres/fa:AdresL1"), c.line1);
        else
            EXPECT_FALSE(r.Has("//fa:Podmiot2/fa:Adres"));
        // Absence is checked with Has, so an AdresL2 element that is present but empty would fail
        // too.
        if (c.line2)
            EXPECT_EQ(r.One("//fa:Podmiot2/fa:Adres/fa:AdresL2"), c.line2);
        else
            EXPECT_FALSE(r.Has("//fa:Podmiot2/fa:Adres/fa:AdresL2"));
    }
}

TEST(KsefDocumentTest, PaymentMethodsMapToFormsAndDueDate) {
    // A form and a free description do not occur together: known texts give a numbered form, "Za
    // pobraniem" gives only the description, and an empty text gives neither. The due date is
    // taken out of the text after "termin:" and turned round, so 19.01.2026 becomes 2026-01-19.
    struct Case {
        const char* text;
        const char* form;    // nullptr: no payment form
        const char* dueDate; // nullptr: no due date
        const char* other;   // nullptr: no free description
    } cases[] = {
        {"Gotówka", "1", nullptr, nullptr},
        {"Karta", "2", nullptr, nullptr},
        {"Przelew, termin: 19.01.2026", "6", "2026-01-19", nullptr},
        {"Przelew", "6", nullptr, nullptr},
        {"Za pobraniem", nullptr, nullptr, "Za pobraniem"},
        {"", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        f.paymentMethod = KLString(c.text);
        KsefDocument document;
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        if (c.form)
            EXPECT_EQ(r.One("//fa:Platnosc/fa:FormaPlatnosci"), c.form);
        else
            EXPECT_FALSE(r.Has("//fa:Platnosc/fa:FormaPlatnosci"));
        if (c.dueDate)
            EXPECT_EQ(r.One("//fa:Platnosc/fa:TerminPlatnosci/fa:Termin"), c.dueDate);
        else
            EXPECT_FALSE(r.Has("//fa:Platnosc/fa:TerminPlatnosci"));
        if (c.other) {
            // The description comes with the mark PlatnoscInna set to 1; the two are expected as a
            // pair.
            EXPECT_EQ(r.One("//fa:Platnosc/fa:PlatnoscInna"), "1");
            EXPECT_EQ(r.One("//fa:Platnosc/fa:OpisPlatnosci"), c.other);
        } else {
            EXPECT_FALSE(r.Has("//fa:Platnosc/fa:PlatnoscInna"));
        }
    }
}

TEST(KsefDocumentTest, SellerAccountIsGivenOnlyWhenItIsAnAccountNumber) {
    // Spaces and dashes are removed and a leading "PL" is kept. Nine digits or plain words are not
    // an account number; here they are left out without a problem being reported.
    struct Case {
        const char* account;
        const char* number; // nullptr: no account in the document
    } cases[] = {
        {"12 3456 7890 1234 5678 9012 3456", "12345678901234567890123456"},
        {"PL12-3456-7890-1234-5678-9012-3456", "PL12345678901234567890123456"},
        {"123456789", nullptr},
        {"", nullptr},
        {"konto w banku", nullptr},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        f.seller.accountNumber = KLString(c.account);
        // With an empty payment text the account is the only thing that can bring in a Platnosc
        // element, so the whole element must be absent when there is no usable number. A transfer
        // text would not do here: together with an unusable account it is refused, as the problem
        // table shows.
        f.paymentMethod = KLString("");
        KsefDocument document;
        SCOPED_TRACE(c.account);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        if (c.number)
            EXPECT_EQ(r.One("//fa:Platnosc/fa:RachunekBankowy/fa:NrRB"), c.number);
        else
            EXPECT_FALSE(r.Has("//fa:Platnosc"));
    }
}

TEST(KsefDocumentTest, SaleDateIsStatedWhereItDiffersFromTheIssueDate) {
    // The issue date of the filled invoice is 5 January 2026. "5.1.2026" is the same day in
    // another spelling and must not be stated, so the comparison has to be between dates and not
    // between texts. An empty sale date is allowed and leaves P_6 out.
    struct Case {
        const char* saleDate;
        const char* p6; // nullptr: not stated
    } cases[] = {
        {"04.01.2026", "2026-01-04"},
        {"05.01.2026", nullptr},
        {"5.1.2026", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        f.saleDate = KLString(c.saleDate);
        KsefDocument document;
        SCOPED_TRACE(c.saleDate);
        ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
        const Fa3Reader r(document.xml);
        if (c.p6)
            EXPECT_EQ(r.One("//fa:Fa/fa:P_6"), c.p6);
        else
            EXPECT_FALSE(r.Has("//fa:Fa/fa:P_6"));
    }
}

TEST(KsefDocumentTest, ThousandLinesInSeveralRatesAreAllStated) {
    static const char* rates[] = {"23", "8", "5", "0", "zw", "np", "22", "7", "3", "nd"};
    Faktura f;
    FillExportableInvoice(f);
    delete f.lines[0];
    f.lines[0] = nullptr;
    f.lineCount = 0;
    for (int i = 0; i < Faktura::MaxLines; ++i) {
        // The fraction runs from 10 to 99, so it has two digits without padding. For i = 137 the
        // line is 69,57 x 8,5 at rate "7" with 17 % discount: 137 x 37 = 5069, less 5000, is 69,
        // and 10 + 47 is 57.
        const std::string price = std::to_string(i * 37 % 5000) + "," + std::to_string(10 + i % 90);
        const std::string quantity = std::to_string(1 + i % 13) + ",5";
        AddLine(f, NewLine(("Towar nr " + std::to_string(i + 1)).c_str(), price.c_str(), "szt.",
                           rates[i % 10], quantity.c_str(), std::to_string(i % 30).c_str()));
    }
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);
    ExpectLinesOfTheInvoice(f, r);
    ExpectSumsOfTheInvoice(f, r);
}

// A full invoice of amounts at the edge: the sums go far past what one amount can hold and
// must still be the invoice's own to the grosz.
TEST(KsefDocumentTest, ThousandLinesAtTheEdgeOfTheRangeSumExactly) {
    // The negative price falls on i % 5 == 2 and is given rate "23"; the other lines change rate
    // after each block of five. So i = 7 is -21474836,47 at 23 % with quantity 0,99, and i = 10 is
    // 21474836,47 at "zw". Each block has two prices near the upper edge against one negative,
    // which outweigh it even when they carry no tax, so the amount due stays positive and the
    // invoice is not refused.
    static const char* rates[] = {"23", "8", "zw", "5", "0"};
    static const char* prices[] = {"21474836,47", "21474836,46", "-21474836,47", "0,01", "13,37"};
    Faktura f;
    FillExportableInvoice(f);
    delete f.lines[0];
    f.lines[0] = nullptr;
    f.lineCount = 0;
    for (int i = 0; i < Faktura::MaxLines; ++i)
        AddLine(f, NewLine("Towar", prices[i % 5], "szt.", rates[i % 5 == 2 ? 0 : (i / 5) % 5],
                           i % 7 == 0 ? "0,99" : "1", i % 11 == 0 ? "3" : "0"));
    KsefDocument document;
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    const Fa3Reader r(document.xml);
    ExpectLinesOfTheInvoice(f, r);
    ExpectSumsOfTheInvoice(f, r);
}

TEST(KsefDocumentTest, CreationMomentIsTheGivenOneInUtc) {
    Faktura f;
    FillExportableInvoice(f);
    KsefDocument document;
    // Seconds since the Unix epoch, set before Build because the header is written from it. 3661
    // is one hour, one minute and one second, so each part of the time is checked; a conversion to
    // local time would shift the hour in most zones.
    document.createdAt = 1767225600 + 3661; // 2026-01-01 01:01:01 UTC
    ASSERT_NO_FATAL_FAILURE(BuildValid(f, document));
    EXPECT_EQ(Fa3Reader(document.xml).One("//fa:Naglowek/fa:DataWytworzeniaFa"),
              "2026-01-01T01:01:01Z");

    // A clock before the system's start cannot make a valid document.
    document.createdAt = 1700000000; // November 2023
    // The same object is built a second time on purpose: the refused build must clear the xml left
    // by the first one and report just its own problem.
    EXPECT_FALSE(document.Build(f));
    EXPECT_TRUE(document.xml.empty());
    ASSERT_EQ(document.problems.size(), 1u);
    EXPECT_NE(document.problems[0].find("zegar systemu"), std::string::npos);
}

// One way to spoil an otherwise exportable invoice, with the single message it must cause. The
// change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct ProblemCase {
    const char* what;
    void (*change)(Faktura&);
    const char* problem;
};

// Each row must break exactly one rule, because the test expects a single problem. The NIP rows
// differ in the rule they reach: 526-025-02-75 fails the check digit, since the weighted sum 169
// leaves 4 modulo 11 and not 5, while 0000000000 and 100-000-00-06 pass that sum and are refused
// as numbers that do not exist. Messages quote the text as typed, with its dashes.
const ProblemCase problemCases[] = {
    {"seller NIP mistyped", [](Faktura& f) { f.seller.idNumber = KLString("123-456-78-90"); },
     "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna"},
    {"seller NIP check digit off by one",
     [](Faktura& f) { f.seller.idNumber = KLString("526-025-02-75"); },
     "NIP sprzedawcy 526-025-02-75: błędna cyfra kontrolna"},
    {"seller without NIP", [](Faktura& f) { f.seller.idNumber = KLString(" "); },
     "NIP sprzedawcy: brak numeru NIP"},
    {"seller NIP not ten digits", [](Faktura& f) { f.seller.idNumber = KLString("PL 52602502"); },
     "NIP sprzedawcy PL 52602502: to nie jest numer NIP (10 cyfr)"},
    {"seller with a REGON only",
     [](Faktura& f) { f.seller.idNumber = KLString("REGON 123456785"); },
     "NIP sprzedawcy REGON 123456785: to nie jest numer NIP (10 cyfr)"},
    {"seller NIP of no tax office", [](Faktura& f) { f.seller.idNumber = KLString("0000000000"); },
     "NIP sprzedawcy 0000000000: nie ma takiego numeru NIP"},
    {"seller NIP of a tax office code x00",
     [](Faktura& f) { f.seller.idNumber = KLString("100-000-00-06"); },
     "NIP sprzedawcy 100-000-00-06: nie ma takiego numeru NIP"},
    {"buyer NIP of no tax office", [](Faktura& f) { f.buyer.idNumber = KLString("000-000-00-00"); },
     "NIP nabywcy 000-000-00-00: nie ma takiego numeru NIP"},
    {"buyer NIP mistyped", [](Faktura& f) { f.buyer.idNumber = KLString("777-000-00-06"); },
     "NIP nabywcy 777-000-00-06: błędna cyfra kontrolna"},
    {"issue date not a day", [](Faktura& f) { f.issueDate = KLString("31.02.2026"); },
     "Data wystawienia '31.02.2026': nie ma takiej daty"},
    {"issue date missing", [](Faktura& f) { f.issueDate = KLString(""); },
     "Data wystawienia: brak daty"},
    {"issue date before the schema's range",
     [](Faktura& f) { f.issueDate = KLString("05.01.2004"); },
     "Data wystawienia 05.01.2004: data poza zakresem KSeF (01.01.2006 – 01.01.2050)"},
    {"sale date in another form", [](Faktura& f) { f.saleDate = KLString("2026-01-04"); },
     "Data sprzedaży '2026-01-04': nie ma takiej daty"},
    {"due date not a day",
     [](Faktura& f) { f.paymentMethod = KLString("Przelew, termin: 32.01.2026"); },
     "Termin płatności '32.01.2026': nie ma takiej daty"},
    {"due date past the range",
     [](Faktura& f) { f.paymentMethod = KLString("Przelew, termin: 02.01.2050"); },
     "Termin płatności 02.01.2050: data poza zakresem KSeF (01.07.2016 – 01.01.2050)"},
    {"rate with no code",
     [](Faktura& f) {
         // A valid line goes in between, so the faulty one is third after the filled line. That
         // shows the message counts from 1 and names the line at fault, not just the last valid
         // one.
         AddLine(f, NewLine("B", "1", "szt.", "8", "1", "0"));
         AddLine(f, NewLine("C", "1", "szt.", "x", "1", "0"));
     },
     "Pozycja 3: stawka VAT 'x' nie ma odpowiednika w KSeF"},
    {"number missing", [](Faktura& f) { f.number = KLString(""); }, "Numer faktury: brak numeru"},
    {"seller name missing", [](Faktura& f) { f.seller.name = KLString(""); },
     "Nazwa sprzedawcy: brak nazwy"},
    {"seller address missing",
     [](Faktura& f) {
         // All three parts have to be emptied: as the address test shows, a town alone would still
         // make an address line.
         f.seller.address = KLString("");
         f.seller.postalCode = KLString("");
         f.seller.town = KLString("");
     },
     "Adres sprzedawcy: brak adresu"},
    {"seller address unreadable", [](Faktura& f) { f.seller.address = KLString("ul. \x02"); },
     "Adres sprzedawcy: niedozwolony znak w tekście"},
    {"issue date unreadable", [](Faktura& f) { f.issueDate = KLString("\x01"); },
     "Data wystawienia '?': nie ma takiej daty"},
    {"control character in a name", [](Faktura& f) { f.buyer.name = KLString("Firma\x01"); },
     "Nazwa nabywcy: niedozwolony znak w tekście"},
    {"broken UTF-8 in a line", [](Faktura& f) { f.lines[0]->name = KLString("Papier \xff"); },
     "Pozycja 1, nazwa: niedozwolony znak w tekście"},
    {"name too long",
     [](Faktura& f) { f.lines[0]->name = KLString(std::string(513, 'a').c_str()); },
     "Pozycja 1, nazwa: tekst dłuższy niż 512 znaków"},
    {"buyer address missing",
     [](Faktura& f) {
         // A single space counts as empty, the same as the empty strings below.
         f.buyer.address = KLString(" ");
         f.buyer.postalCode = KLString("");
         f.buyer.town = KLString("");
     },
     "Adres nabywcy: brak adresu"},
    {"buyer name missing", [](Faktura& f) { f.buyer.name = KLString("  "); },
     "Nazwa nabywcy: brak nazwy"},
    {"line without a name", [](Faktura& f) { f.lines[0]->name = KLString(""); },
     "Pozycja 1, nazwa: brak nazwy"},
    {"line without a unit",
     [](Faktura& f) { AddLine(f, NewLine("Druga", "1", " ", "23", "1", "0")); },
     "Pozycja 2, jednostka: brak jednostki miary"},
    {"discount above 100 %",
     [](Faktura& f) { AddLine(f, NewLine("Druga", "1", "szt.", "23", "1", "150")); },
     "Pozycja 2: rabat 150,00 % poza zakresem 0–100 %"},
    {"discount below 0 %",
     [](Faktura& f) { AddLine(f, NewLine("Druga", "1", "szt.", "23", "1", "-0,5")); },
     "Pozycja 2: rabat -0,50 % poza zakresem 0–100 %"},
    {"negative amount due",
     [](Faktura& f) { AddLine(f, NewLine("Zwrot", "-100", "szt.", "23", "1", "0")); },
     "kwota faktury jest ujemna: użyj faktury korygującej"},
    {"transfer to a text that is no account",
     [](Faktura& f) {
         // The payment text makes this a problem: for a transfer the account is needed, so an
         // unusable one is refused here, while with an empty payment text it is simply left out.
         f.paymentMethod = KLString("Przelew 14 dni");
         f.seller.accountNumber = KLString("konto w PKO");
     },
     "Rachunek sprzedawcy 'konto w PKO': to nie jest numer rachunku"},
    {"C1 control character in a line's unit",
     [](Faktura& f) { f.lines[0]->unit = KLString("szt\xC2\x80"); },
     "Pozycja 1, jednostka: niedozwolony znak w tekście"},
    {"non-character in the place of issue",
     [](Faktura& f) { f.placeOfIssue = KLString("Krak\xEF\xB7\x90w"); },
     "Miejsce wystawienia: niedozwolony znak w tekście"},
    {"non-character of a higher plane in the buyer's town",
     [](Faktura& f) { f.buyer.town = KLString("Warszawa \xF0\x9F\xBF\xBF"); },
     "Miejscowość nabywcy: niedozwolony znak w tekście"},
    {"payment text too long",
     [](Faktura& f) { f.paymentMethod = KLString(std::string(257, 'z').c_str()); },
     "Sposób płatności: tekst dłuższy niż 256 znaków"},
};

// Goes through Export and not Build, so that it also covers the file: a refused invoice must not
// touch what is already at the path.
TEST(KsefDocumentTest, EachProblemIsNamedAndNothingIsWritten) {
    for (const ProblemCase& c : problemCases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so the entry count below cannot include files from an
        // earlier one.
        TempDir dir;
        const std::string path = dir.File("faktura.xml");
        WriteBytes(path, "earlier export");
        Faktura f;
        FillExportableInvoice(f);
        c.change(f);
        KsefDocument document;
        EXPECT_FALSE(document.Export(f, path.c_str()));
        EXPECT_TRUE(document.xml.empty());
        // Fatal because the next check reads problems[0], which does not exist in an empty list.
        ASSERT_EQ(document.problems.size(), 1u)
            << (document.problems.empty() ? "" : document.problems[0]);
        EXPECT_EQ(document.problems[0], c.problem);
        EXPECT_EQ(ReadBytes(path), "earlier export");
        // The one entry is the earlier export; a temporary file left by a refused export would
        // make it two.
        EXPECT_EQ(dir.CountEntries(), 1);
    }
}

TEST(KsefDocumentTest, AllProblemsAreListedTogetherInTheOrderOfTheInvoice) {
    Faktura f;
    FillExportableInvoice(f);
    // The weighted sum of 123456789 is 230, which leaves 10 modulo 11. No single digit can match
    // that, so the number is wrong whatever its last digit is.
    f.seller.idNumber = KLString("123-456-78-90");
    f.buyer.idNumber = KLString("777-000-00-06");
    f.issueDate = KLString("30.02.2026");
    AddLine(f, NewLine("B", "1", "szt.", "x", "1", "0"));
    AddLine(f, NewLine("C", "1", "szt.", "19", "1", "0"));
    f.paymentMethod = KLString("Przelew, termin: 00.00.0000");
    KsefDocument document;
    EXPECT_FALSE(document.Build(f));
    // Build does not stop at the first fault. The order is seller, buyer, issue date, lines by
    // number, then payment, which is the order of the checks and not the order in which this test
    // sets the fields.
    const std::vector<std::string> expected = {
        "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna",
        "NIP nabywcy 777-000-00-06: błędna cyfra kontrolna",
        "Data wystawienia '30.02.2026': nie ma takiej daty",
        "Pozycja 2: stawka VAT 'x' nie ma odpowiednika w KSeF",
        "Pozycja 3: stawka VAT '19' nie ma odpowiednika w KSeF",
        "Termin płatności '00.00.0000': nie ma takiej daty",
    };
    EXPECT_EQ(document.problems, expected);
}

TEST(KsefDocumentTest, ExportWritesTheDocumentOverAnEarlierOne) {
    TempDir dir;
    const std::string path = dir.File("00007_2026.xml");
    WriteBytes(path, "earlier export");
    Faktura f;
    FillExportableInvoice(f);
    KsefDocument document;
    ASSERT_TRUE(document.Export(f, path.c_str()));
    // The file holds exactly the bytes of the xml field, so what was checked in memory is also
    // what lies on disk.
    EXPECT_EQ(ReadBytes(path), document.xml);
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(ReadBytes(path), errors)) << errors;
    EXPECT_EQ(dir.CountEntries(), 1); // no temporary file left behind

    // A document that was never built, or whose invoice had problems, writes nothing.
    KsefDocument unbuilt;
    // Write refuses when there is no XML and records a problem itself, so a caller can show a
    // reason even though Build was never called.
    EXPECT_FALSE(unbuilt.Write(path.c_str()));
    EXPECT_FALSE(unbuilt.problems.empty());
    f.seller.idNumber = KLString("");
    // This document still held the XML of the successful export. The failed build has to drop it,
    // or the Write below would put out the old invoice as if it were the changed one.
    EXPECT_FALSE(document.Build(f));
    EXPECT_FALSE(document.Write(path.c_str()));
    std::string still;
    // Both refused writes had the path of the good export; it must still be a complete, valid
    // document.
    EXPECT_TRUE(Fa3Schema::Instance().Validate(ReadBytes(path), still)) << still;
}

TEST(KsefDocumentTest, WriteFailureIsReportedAndLeavesNothing) {
    TempDir dir;
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.File("brak/faktura.xml"), "nie ma takiego katalogu"},
        {dir.path.string(), "to jest katalog"},
    };
    for (const Case& c : cases) {
        Faktura f;
        FillExportableInvoice(f);
        KsefDocument document;
        EXPECT_FALSE(document.Export(f, c.path.c_str()));
        ASSERT_EQ(document.problems.size(), 1u);
        EXPECT_EQ(document.problems[0], "Nie można zapisać pliku " + c.path + ": " + c.reason);
    }
    EXPECT_EQ(dir.CountEntries(), 0);
}

} // namespace

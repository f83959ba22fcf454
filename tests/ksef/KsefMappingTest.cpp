/*
 * Runs tables of invoice texts through the ksef mapping functions and compares the results with
 * the values the KSeF schema takes: dates, VAT rates, payment forms, free text and amounts. Each
 * test keeps its table local and loops over it, so a new rule is covered by adding a row, and no
 * state passes between tests. The date, rate, payment and text functions return a verdict and
 * write their result through a reference parameter. Several loops therefore preset that output
 * with a value no row expects, to show that the function really wrote it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ksef/KsefMapping.h"

namespace {

// The accepted shape is one or two digits for day and month, exactly four for the year, with outer
// blanks ignored. So "5.1.2026" is padded to "2026-01-05", while "005.01.2026", "05.01.26" and
// "05.01.2026 r." are refused. The day must also exist in its month: 29.02.2000 passes and
// 29.02.2100 does not.
TEST(KsefMappingTest, DatesOfTheFormBecomeIsoDates) {
    struct Case {
        const char* text;
        const char* iso; // nullptr: no real date
    } cases[] = {
        {"05.01.2026", "2026-01-05"},
        {"  31.12.2049 ", "2049-12-31"},
        {"5.1.2026", "2026-01-05"},
        {"29.02.2024", "2024-02-29"}, // leap year
        {"29.02.2000", "2000-02-29"}, // divisible by 400
        {"29.02.2026", nullptr},
        {"29.02.2100", nullptr}, // divisible by 100 only
        {"31.04.2026", nullptr},
        {"31.02.2026", nullptr},
        {"00.01.2026", nullptr},
        {"01.13.2026", nullptr},
        {"01.00.2026", nullptr},
        {"2026-01-05", nullptr},
        {"05.01.26", nullptr},
        {"05.01.20260", nullptr},
        {"05.01.2026 r.", nullptr},
        {"005.01.2026", nullptr},
        {"", nullptr},
        {"dzisiaj", nullptr},
    };
    for (const Case& c : cases) {
        // A refused text must empty the output, not just return false. For "29.02.2026" the
        // expected iso is "", so a function that returned without writing would leave "stale" and
        // fail the second check.
        std::string iso = "stale";
        const bool ok = ksef::IsoDate(KLString(c.text), iso);
        EXPECT_EQ(ok, c.iso != nullptr) << c.text;
        EXPECT_EQ(iso, c.iso ? c.iso : "") << c.text;
    }
}

// Matching is by text, with some tolerance: blanks, letter case and a percent sign after a number
// do not matter. "022" and "22,00" are refused although they equal 22 as numbers, and "zw%" is
// refused because the sign belongs to numbers only. Codes may differ from the text: "0" becomes "0
// KR", and both "np" and "nd" become "np I".
TEST(KsefMappingTest, RateTextsMapToTheSchemaRateCodesAndGroups) {
    struct Case {
        const char* text;
        const char* code; // nullptr: no rate of the document
        // Rows with a null code carry Basic only as a filler; the group is compared for accepted
        // rates alone.
        ksef::RateGroup group;
    } cases[] = {
        {"23", "23", ksef::RateGroup::Basic},        {"22", "22", ksef::RateGroup::Basic},
        {"8", "8", ksef::RateGroup::Reduced1},       {"7", "7", ksef::RateGroup::Reduced1},
        {"5", "5", ksef::RateGroup::Reduced2},       {"3", "3", ksef::RateGroup::Reduced2},
        {"0", "0 KR", ksef::RateGroup::Zero},        {"zw", "zw", ksef::RateGroup::Exempt},
        {"np", "np I", ksef::RateGroup::NotSubject}, {"nd", "np I", ksef::RateGroup::NotSubject},
        {" 22", "22", ksef::RateGroup::Basic},       {"22%", "22", ksef::RateGroup::Basic},
        {"23 %", "23", ksef::RateGroup::Basic},      {"0%", "0 KR", ksef::RateGroup::Zero},
        {"ZW", "zw", ksef::RateGroup::Exempt},       {"Np", "np I", ksef::RateGroup::NotSubject},
        {"x", nullptr, ksef::RateGroup::Basic},      {"", nullptr, ksef::RateGroup::Basic},
        {"4", nullptr, ksef::RateGroup::Basic},      {"19", nullptr, ksef::RateGroup::Basic},
        {"22,00", nullptr, ksef::RateGroup::Basic},  {"022", nullptr, ksef::RateGroup::Basic},
        {"%", nullptr, ksef::RateGroup::Basic},      {"zw%", nullptr, ksef::RateGroup::Basic},
        {"oo", nullptr, ksef::RateGroup::Basic},
    };
    for (const Case& c : cases) {
        ksef::Rate rate{nullptr, ksef::RateGroup::Basic};
        const bool ok = ksef::RateOf(KLString(c.text), rate);
        // ASSERT ends the whole test at the first wrong verdict, so rows after it are not tried.
        // Past this line, ok also means that c.code is not null.
        ASSERT_EQ(ok, c.code != nullptr) << "'" << c.text << "'";
        if (ok) {
            // Both sides are C strings, so EXPECT_EQ would compare their addresses; STREQ compares
            // the characters.
            EXPECT_STREQ(rate.code, c.code) << c.text;
            EXPECT_EQ(rate.group, c.group) << c.text;
        }
    }
}

// The verdict is false only for a transfer that announces a date which is missing or cannot be
// read. An unknown text is no error: it becomes Other and is kept as the description, and a blank
// one becomes None. Words must match whole, so "Przelewem na konto" and "Przelew, terminowo" are
// Other, not Transfer.
TEST(KsefMappingTest, PaymentTextsOfTheButtonsMapToPaymentForms) {
    struct Case {
        const char* text;
        bool ok;
        ksef::Payment::Form form;
        // ISO form, and empty when the text names no readable date. A term in days, as in "Przelew
        // 14 dni", leaves it empty too, since no date is worked out from the count.
        const char* dueDate;
        // The piece that could not be read as a date, such as "30.02.2027" or "jutro". It stays
        // empty for "Przelew, termin:", where nothing follows the colon, so a false verdict with
        // this field empty means that the date is missing.
        const char* badDueDate;
    } cases[] = {
        {"Gotówka", true, ksef::Payment::Cash, "", ""},
        {"Karta", true, ksef::Payment::Card, "", ""},
        {"Przelew, termin: 03.01.2027", true, ksef::Payment::Transfer, "2027-01-03", ""},
        {" Przelew, termin: 3.1.2027 ", true, ksef::Payment::Transfer, "2027-01-03", ""},
        {"Przelew", true, ksef::Payment::Transfer, "", ""},
        {"Przelew, termin: 30.02.2027", false, ksef::Payment::Transfer, "", "30.02.2027"},
        {"Przelew, termin:", false, ksef::Payment::Transfer, "", ""},
        {"", true, ksef::Payment::None, "", ""},
        {"   ", true, ksef::Payment::None, "", ""},
        {"Za pobraniem", true, ksef::Payment::Other, "", ""},
        {"Przelewem na konto", true, ksef::Payment::Other, "", ""},
        {"Przelew bankowy", true, ksef::Payment::Other, "", ""},
        {"Przelew, terminowo", true, ksef::Payment::Other, "", ""},
        {"Karta płatnicza", true, ksef::Payment::Other, "", ""},
        // As users write them: any letter case, a term in days or a date without "termin".
        {"gotówka", true, ksef::Payment::Cash, "", ""},
        {"GOTÓWKA", true, ksef::Payment::Cash, "", ""},
        {"karta", true, ksef::Payment::Card, "", ""},
        {"KARTA", true, ksef::Payment::Card, "", ""},
        {"przelew", true, ksef::Payment::Transfer, "", ""},
        {"PRZELEW, TERMIN: 3.1.2027", true, ksef::Payment::Transfer, "2027-01-03", ""},
        {"Przelew 19.01.2027", true, ksef::Payment::Transfer, "2027-01-19", ""},
        {"Przelew 19.13.2027", false, ksef::Payment::Transfer, "", "19.13.2027"},
        {"Przelew, termin: jutro", false, ksef::Payment::Transfer, "", "jutro"},
        {"Przelew 14 dni", true, ksef::Payment::Transfer, "", ""},
        {"przelew, termin 7 dni", true, ksef::Payment::Transfer, "", ""},
        {"Przelew: 30 DNI", true, ksef::Payment::Transfer, "", ""},
        {"przelew 1 DZIEŃ", true, ksef::Payment::Transfer, "", ""},
        {"Przelew 14 dni roboczych", true, ksef::Payment::Other, "", ""},
        {"Przelew 12345 dni", true, ksef::Payment::Other, "", ""},
    };
    for (const Case& c : cases) {
        // A new Payment for each row keeps a due date of one row from passing as the result of the
        // next.
        ksef::Payment payment;
        EXPECT_EQ(ksef::PaymentOf(KLString(c.text), payment), c.ok) << c.text;
        // The form is checked for refused rows as well: with an unreadable date it must still be
        // Transfer.
        EXPECT_EQ(payment.form, c.form) << c.text;
        EXPECT_EQ(payment.dueDate, c.dueDate) << c.text;
        EXPECT_EQ(payment.badDueDate, c.badDueDate) << c.text;
        if (c.form == ksef::Payment::Other) {
            EXPECT_STREQ(payment.description.data, c.text);
        }
    }

    // A term in days keeps its count and its word.
    struct Term {
        const char* text;
        // -1 means that the text gives no count of days, which includes a transfer with a fixed
        // date.
        int days;
        // The word comes back in lower case whatever the user typed. "DZIEŃ" must give "dzień", so
        // lowering has to handle the Polish letter, which takes two bytes in UTF-8, and not ASCII
        // alone.
        const char* unit;
    } terms[] = {
        {"Przelew 14 dni", 14, "dni"},           {"przelew, termin 7 dni", 7, "dni"},
        {"Przelew: 30 DNI", 30, "dni"},          {"przelew 1 DZIEŃ", 1, "dzień"},
        {"Przelew, termin: 03.01.2027", -1, ""}, {"Gotówka", -1, ""},
    };
    for (const Term& t : terms) {
        ksef::Payment payment;
        // The verdict is dropped here because all six texts also stand in the table above, where
        // it is checked.
        ksef::PaymentOf(KLString(t.text), payment);
        EXPECT_EQ(payment.termDays, t.days) << t.text;
        EXPECT_EQ(payment.termUnit, t.unit) << t.text;
    }
}

// Outer whitespace goes and each inner run becomes one space: "  Firma \t Kowalski\n" gives "Firma
// Kowalski", 5 + 1 + 8 = 14 characters. The count is of code points, not bytes: "€ 𝄞" takes 3 + 1
// + 4 = 8 bytes but counts as 3. Markup characters such as & and < stay as they are and count as
// one each.
TEST(KsefMappingTest, TextsAreCollapsedAsTokensAndCountedInCharacters) {
    struct Case {
        std::string text;
        bool ok;
        const char* token;
        int characters;
    } cases[] = {
        {"Firma", true, "Firma", 5},
        {"  Firma \t Kowalski\n", true, "Firma Kowalski", 14},
        {"Zażółć gęślą jaźń", true, "Zażółć gęślą jaźń", 17},
        {"A & B <C> \"D\" 'E'", true, "A & B <C> \"D\" 'E'", 17},
        {"€ 𝄞", true, "€ 𝄞", 3},
        {"", true, "", 0},
        {" \t ", true, "", 0},
        {"a\x01z", false, "", 0},
        {"\xff", false, "", 0},
        {"\xc3", false, "", 0},         // cut short
        {"\xc0\xaf", false, "", 0},     // overlong
        {"\xed\xa0\x80", false, "", 0}, // surrogate
        {"\xef\xbf\xbf", false, "", 0}, // U+FFFF
        // What KSeF refuses besides: C1 controls but U+0085, and the non-characters.
        {"a\x7fz", false, "", 0},                          // U+007F
        {"a\xc2\x80z", false, "", 0},                      // U+0080
        {"a\xc2\x84z", false, "", 0},                      // U+0084
        {"a\xc2\x85z", true, "a\xc2\x85z", 3},             // U+0085, the next line, stays
        {"a\xc2\x86z", false, "", 0},                      // U+0086
        {"a\xc2\x9fz", false, "", 0},                      // U+009F
        {"a\xc2\xa0z", true, "a\xc2\xa0z", 3},             // U+00A0 is a character like any other
        {"\xef\xb7\x8f", true, "\xef\xb7\x8f", 1},         // U+FDCF
        {"\xef\xb7\x90", false, "", 0},                    // U+FDD0
        {"\xef\xb7\xaf", false, "", 0},                    // U+FDEF
        {"\xef\xb7\xb0", true, "\xef\xb7\xb0", 1},         // U+FDF0
        {"\xef\xbf\xbe", false, "", 0},                    // U+FFFE
        {"\xf0\x9f\xbf\xbe", false, "", 0},                // U+1FFFE
        {"\xf0\x9f\xbf\xbd", true, "\xf0\x9f\xbf\xbd", 1}, // U+1FFFD
        {"\xf4\x8f\xbf\xbf", false, "", 0},                // U+10FFFF
    };
    for (const Case& c : cases) {
        // The text is handed over as a C string, so a row with a zero byte inside would be cut at
        // that byte.
        const KLString copy(c.text.c_str());
        std::string token = "stale";
        // Neither "stale" nor -1 is a possible answer, so the rows with empty or blank text prove
        // that both outputs are set to "" and 0.
        int characters = -1;
        EXPECT_EQ(ksef::TokenText(copy, token, characters), c.ok) << c.text;
        // Outputs are compared for accepted texts only; the "" and 0 in the refused rows are
        // fillers and promise nothing about what a refusal leaves behind.
        if (c.ok) {
            EXPECT_EQ(token, c.token) << c.text;
            EXPECT_EQ(characters, c.characters) << c.text;
        }
    }
}

// Always two decimals, a dot and no grouping. The row -5 guards the sign: -5 / 100 is 0 in integer
// division, so a minus taken from the whole part would be lost and "-0.05" would come out as
// "0.05".
TEST(KsefMappingTest, AmountsAreWrittenAsSchemaDecimals) {
    struct Case {
        // 64 bits wide, as the last row, 2147483647000, does not fit in 32.
        long long hundredths;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {123450, "1234.50"},
        {-150, "-1.50"},
        {2147483647, "21474836.47"},
        {-2147483647, "-21474836.47"},
        {2147483647000LL, "21474836470.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ksef::Decimal(c.hundredths), c.text);
}

} // namespace

#pragma once

#include <string>

#include "core/KLString.h"

// How the texts of an invoice become the values of a structured e-invoice (FA(3)): dates,
// VAT rates, the payment method and the free texts. Every rule answers false when the text
// cannot be expressed in the document; the document then lists the problem.
namespace ksef {

// "dd.mm.yyyy" (day and month may have one digit, blanks around are ignored) as the ISO date
// "yyyy-mm-dd". False when the text is no such date or no real day of the calendar
// ("31.02.2026").
bool IsoDate(const KLString& text, std::string& iso);

// The summary fields of the document a rate adds to.
enum class RateGroup {
    Basic,     // 23 % or 22 %: P_13_1, P_14_1
    Reduced1,  // 8 % or 7 %: P_13_2, P_14_2
    Reduced2,  // 5 % or 3 %: P_13_3, P_14_3
    Zero,      // 0 % at home: P_13_6_1
    Exempt,    // "zw": P_13_7
    NotSubject // "np", "nd": P_13_8
};

struct Rate {
    const char* code; // the document's rate code: "23", "0 KR", "zw", "np I", ...
    RateGroup group;
};

// The document's rate of a rate text as the goods dialog and Polish invoices write it: "23",
// "22", "8", "7", "5", "3", "0" (a "%" after the figure is allowed), "zw", "np", "nd" (in
// either case). Blanks around are ignored. False for any other text.
bool RateOf(const KLString& text, Rate& rate);

// The payment method as the document states it.
struct Payment {
    enum Form { None, Cash, Card, Transfer, Other };
    Form form = None;
    std::string dueDate;    // ISO date of a transfer, when the text gives one
    int termDays = -1;      // a transfer's term in days ("Przelew 14 dni"), -1 when none
    std::string termUnit;   // the word of that term as written, in lower case: "dni"
    KLString description;   // the text itself, for any other method
    std::string badDueDate; // a transfer's date text that is no real date
};

// "Gotówka", "Karta" and "Przelew, termin: dd.mm.yyyy", as the form's buttons write them, in
// any letter case, and as users write them: "przelew" alone, "Przelew 14 dni", "przelew,
// termin 7 dni", "Przelew 19.01.2026". An empty text is no payment method; anything else is
// kept as it is. False only for a transfer whose date is no real date (its text in badDueDate).
bool PaymentOf(const KLString& text, Payment& payment);

// A text as the document's token types hold it: blanks, tabs and line breaks at either end
// dropped and runs of them inside made one blank. False when the text is not valid UTF-8 or
// holds a character an XML document cannot carry (control characters below the blank) or
// KSeF refuses: C1 controls U+007F–U+009F except U+0085, U+FDD0–U+FDEF, and U+xFFFE, U+xFFFF
// of every plane.
// `characters` receives the length in characters, which the schema limits.
bool TokenText(const KLString& text, std::string& token, int& characters);

// An amount in hundredths as the document's decimal: "1234.50", "-0.05", "0.00".
std::string Decimal(long long hundredths);

} // namespace ksef

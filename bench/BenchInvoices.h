#pragma once

#include <cstdio>
#include <string>

#include "invoice/Faktura.h"
#include "tests/support/SampleInvoice.h"

// A typical invoice of the benchmarks: the seller and buyer filled in, lines of goods at the
// usual rates, with discounts on some of them.
inline void FillBenchInvoice(Faktura& f, int number, int lines) {
    char text[64];
    std::snprintf(text, sizeof text, "%05i/2004", number);
    f.number = KLString(text);
    f.placeOfIssue = KLString("Kraków");
    f.issueDate = KLString("05.01.2004");
    f.saleDate = KLString("05.01.2004");
    f.paymentMethod = KLString("Przelew, termin: 19.01.2004");
    FillSampleSeller(f.seller);
    // The full company name and account number, as long as on a real invoice.
    f.seller.name = KLString("Firma Kowalski Sp. z o.o.");
    f.seller.accountNumber = KLString("12 3456 7890 0000 0000 1234");
    std::snprintf(text, sizeof text, "Hurtownia nr %i", number % 500);
    f.buyer.name = KLString(text);
    f.buyer.address = KLString("ul. Krótka 12");
    f.buyer.postalCode = KLString("00-950");
    f.buyer.town = KLString("Warszawa");
    f.buyer.idNumber = KLString("525-00-00-000");
    static const char* const rates[] = {"22", "7", "3", "0", "zw"};
    for (int i = 0; i < lines && i < Faktura::MaxLines; ++i) {
        Sprzedaz* line = new Sprzedaz();
        std::snprintf(text, sizeof text, "Towar numer %i", (number * 7 + i) % 1000);
        line->name = KLString(text);
        line->unit = KLString("szt.");
        line->vatRateText = KLString(rates[i % 5]);
        line->price = Waluta::FromHundredths(100 + (number * 31 + i * 17) % 100000);
        line->quantity = Waluta::FromHundredths(100 + i % 7 * 50);
        line->discount = Waluta(i % 4 == 0 ? 5 : 0);
        f.lines[i] = line;
    }
    f.lineCount = lines < Faktura::MaxLines ? lines : Faktura::MaxLines;
}

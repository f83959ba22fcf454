/*
 * Builds one invoice in memory per call and leaves saving and summing to the caller. The issue
 * date comes first, the sale date is counted back from it, then buyer and lines are drawn. All
 * choices come from one generator, so an added or removed draw changes those after it.
 */
#pragma once

#include "invoice/Faktura.h"
#include "tests/support/SampleInvoice.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>

// Invoices of a firm's year, the same for the same seed: numbers 00001/2026 upwards, issue
// dates spread over the year (a sale date a day or two earlier now and then), two to six lines
// each in today's and older rates.
inline std::unique_ptr<Faktura> GeneratedInvoice(int index, unsigned seed = 7) {
    // Each index seeds its own generator, so an invoice does not depend on those made before it:
    // seed 7, index 5 gives 700026.
    std::mt19937 random(seed * 100003u + unsigned(index));
    static const char* const kRates[] = {"23", "8", "5", "0", "zw", "22", "np"};
    // Quotation marks, a semicolon and Polish letters are there to try text output, such as a CSV
    // with semicolons between fields.
    static const char* const kBuyers[] = {"Hurtownia „Pod Lipą” Sp. z o.o.", "Jan Nowak",
                                          "Przedsiębiorstwo Handlowo-Usługowe; Kraków",
                                          "Firma \"Kowalski\" i syn"};
    auto f = std::make_unique<Faktura>();
    char text[64];
    std::snprintf(text, sizeof text, "%05d/2026", index + 1);
    f->number = KLString(text);
    const int dayOfYear = int(random() % 365); // 2026 has 365 days
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0, day = dayOfYear;
    // Day 59 loses 31, then 28, and ends as 0 in month 2: 01.03. Day 364 stops at 30 in December,
    // inside the table.
    while (day >= kMonthDays[month])
        day -= kMonthDays[month++];
    std::snprintf(text, sizeof text, "%02d.%02d.2026", day + 1, month + 1);
    f->issueDate = KLString(text);
    const int back = int(random() % 3);
    int saleDay = day + 1 - back, saleMonth = month + 1, saleYear = 2026;
    // Two days back from 01.01.2026 gives day -1 of month 0, which becomes 30.12.2025.
    if (saleDay < 1) {
        if (--saleMonth < 1) {
            saleMonth = 12;
            --saleYear;
        }
        saleDay += saleMonth == 12 ? 31 : kMonthDays[saleMonth - 1];
    }
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", saleDay, saleMonth, saleYear);
    f->saleDate = KLString(text);
    f->placeOfIssue = KLString("Kraków");
    f->paymentMethod = KLString("przelew");
    FillSampleSeller(f->seller);
    f->buyer.name = KLString(kBuyers[random() % 4]);
    f->buyer.idNumber = KLString(random() % 2 ? "NIP 526-104-08-28" : "5261040828");
    const int lines = 2 + int(random() % 5);
    for (int i = 0; i < lines; ++i) {
        std::snprintf(text, sizeof text, "%u,%02u", unsigned(random() % 5000),
                      unsigned(random() % 100));
        char quantity[16];
        std::snprintf(quantity, sizeof quantity, "%u", 1 + unsigned(random() % 12));
        f->lines[i] = NewLine("Towar", text, "szt.", kRates[random() % 7], quantity,
                              random() % 5 == 0 ? "10" : "0");
    }
    f->lineCount = lines;
    return f;
}

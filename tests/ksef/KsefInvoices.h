#pragma once

#include <string>

#include "invoice/Faktura.h"
#include "tests/support/SampleInvoice.h"

// An invoice the document accepts: valid NIPs, dates within the schema's range, a cash sale
// of one line. Tests change what they need.
inline void FillExportableInvoice(Faktura& f) {
    f.number = KLString("00007/2026");
    f.placeOfIssue = KLString("Kraków");
    f.issueDate = KLString("05.01.2026");
    f.saleDate = KLString("04.01.2026");
    f.paymentMethod = KLString("Gotówka");
    f.seller.name = KLString("Firma Kowalski");
    f.seller.address = KLString("ul. Długa 5");
    f.seller.postalCode = KLString("30-001");
    f.seller.town = KLString("Kraków");
    f.seller.idNumber = KLString("526-025-02-74");
    f.seller.bank = KLString("PKO BP");
    f.seller.accountNumber = KLString("12 3456 7890 1234 5678 9012 3456");
    f.buyer.name = KLString("Hurtownia Nowak");
    f.buyer.address = KLString("ul. Krótka 1");
    f.buyer.postalCode = KLString("00-950");
    f.buyer.town = KLString("Warszawa");
    f.buyer.idNumber = KLString("777 000 00 05");
    f.lines[0] = NewLine("Papier A4", "12,50", "ryza", "23", "3", "0");
    f.lineCount = 1;
}

// Appends a line; the invoice keeps its lines compact.
inline void AddLine(Faktura& f, Sprzedaz* line) {
    f.lines[f.lineCount++] = line;
}

// Whole hundredths of an amount as the invoice writes it ("1234,50", "-0,05").
inline long long HundredthsOfText(const std::string& text) {
    long long whole = 0;
    long long fraction = 0;
    bool negative = false;
    bool separator = false;
    int digits = 0;
    for (char c : text) {
        if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '.') {
            separator = true;
        } else if (c >= '0' && c <= '9') {
            if (separator) {
                fraction = fraction * 10 + (c - '0');
                ++digits;
            } else {
                whole = whole * 10 + (c - '0');
            }
        }
    }
    while (digits < 2) {
        fraction *= 10;
        ++digits;
    }
    const long long n = whole * 100 + fraction;
    return negative ? -n : n;
}

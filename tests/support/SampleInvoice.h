#pragma once

#include "invoice/Faktura.h"

// A new line of goods from the texts as they are typed into the invoice form.
inline Sprzedaz* NewLine(const char* name, const char* price, const char* unit, const char* rate,
                         const char* quantity, const char* discount) {
    Sprzedaz* line = new Sprzedaz();
    line->name = KLString(name);
    line->price = Waluta(KLString(price));
    line->unit = KLString(unit);
    line->vatRateText = KLString(rate);
    line->quantity = Waluta(KLString(quantity));
    line->discount = Waluta(KLString(discount));
    return line;
}

// The seller of the sample invoices, with a bank account.
inline void FillSampleSeller(Osoba& seller) {
    seller.name = KLString("Firma Kowalski");
    seller.address = KLString("ul. Długa 5");
    seller.postalCode = KLString("30-001");
    seller.town = KLString("Kraków");
    seller.idNumber = KLString("677-00-00-000");
    seller.bank = KLString("PKO BP");
    seller.accountNumber = KLString("12 3456 7890");
}

// The invoice of the fixture tests/fixtures/invoice/small.fvt: a cash sale of two lines.
// The fixture is written out by hand, so a change here shows as a failing test there.
inline void FillSampleInvoice(Faktura& f) {
    f.number = KLString("00012/2004");
    f.placeOfIssue = KLString("Kraków");
    f.issueDate = KLString("05.01.2004");
    f.saleDate = KLString("04.01.2004");
    f.paymentMethod = KLString("Gotówka");
    FillSampleSeller(f.seller);
    f.buyer.name = KLString("Firma");
    f.buyer.postalCode = KLString("00-950");
    f.buyer.town = KLString("Warszawa");
    f.lines[0] = NewLine("Papier A4", "12,50", "szt.", "22", "3", "0");
    f.lines[1] = NewLine("Usługa", "100", "godz.", "zw", "2,5", "-5");
    f.lineCount = 2;
}

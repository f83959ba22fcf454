#include "invoice/Faktura.h"

Faktura::Faktura() : lines(), vatSums(), lineCount(0), vatSumCount(0) {}

Faktura::~Faktura() {
    for (Sprzedaz* line : lines)
        delete line;
    for (Suma* sum : vatSums)
        delete sum;
}

void Faktura::Calculate(bool withVatSums) {
    ZeroVatSums();
    totals.Zero();
    for (Sprzedaz* line : lines) {
        if (!line)
            continue;
        line->Calculate();
        Suma sum;
        sum.net = line->netValue;
        sum.vatAmount = line->vatAmount;
        sum.gross = line->grossValue;
        sum.rate = line->vatRateText;
        if (withVatSums)
            AddVatSum(sum);
        totals += sum;
    }
}

// With all slots taken by other rates the figures count only in the totals; since a line
// adds at most one rate, that cannot happen before the line table is full.
void Faktura::AddVatSum(const Suma& sum) {
    for (Suma*& slot : vatSums) {
        if (!slot) {
            slot = new Suma(sum);
            ++vatSumCount;
            return;
        }
        if (slot->rate == sum.rate) {
            *slot += sum;
            return;
        }
    }
}

void Faktura::ZeroVatSums() {
    for (Suma*& slot : vatSums) {
        delete slot;
        slot = nullptr;
    }
    vatSumCount = 0;
}

KLString Faktura::GetDescription() {
    KLString text(number);
    text.Add("   ");
    text.Add(issueDate.data);
    text.Add("   Nabywca: ");
    text.Add(buyer.name.data);
    Calculate(true);
    text.Add(",   kwota zł: ");
    text.Add(totals.gross.ToString(false).data);
    return text;
}

bool Faktura::ContainsString(const KLString& text) {
    if (number.ContainsString(text) || placeOfIssue.ContainsString(text) ||
        issueDate.ContainsString(text) || saleDate.ContainsString(text) ||
        paymentMethod.ContainsString(text) || buyer.ContainsString(text) ||
        seller.ContainsString(text))
        return true;
    for (int i = 0; i < lineCount && i < MaxLines; ++i)
        if (lines[i] && lines[i]->ContainsString(text))
            return true;
    return false;
}

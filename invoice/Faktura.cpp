#include "invoice/Faktura.h"

#include "invoice/StawkaGrupa.h"

#include <cstdint>
#include <string>

namespace {

// The slot tables are mostly empty (a dozen lines among a thousand slots): whole runs of
// empty slots are passed over at once (their addresses or-ed together, which the compiler
// does many slots at a time and without a call), each slot with something in it gets fn,
// in order.
template <typename T, int N, typename Fn> void ForEachFilled(T* (&slots)[N], Fn fn) {
    constexpr int Run = 40;
    static_assert(N % Run == 0);
    for (int i = 0; i < N; i += Run) {
        std::uintptr_t any = 0;
        for (int j = i; j < i + Run; ++j)
            any |= reinterpret_cast<std::uintptr_t>(slots[j]);
        if (any == 0)
            continue;
        for (int j = i; j < i + Run; ++j)
            if (slots[j])
                fn(slots[j]);
    }
}

} // namespace

Faktura::Faktura() : lines(), vatSums(), lineCount(0), vatSumCount(0) {}

Faktura::~Faktura() {
    ForEachFilled(lines, [](Sprzedaz*& line) { delete line; });
    ForEachFilled(vatSums, [](Suma*& sum) { delete sum; });
}

void Faktura::Calculate(bool withVatSums) {
    ZeroVatSums();
    totals.Zero();
    ForEachFilled(lines, [&](Sprzedaz* line) {
        line->Calculate();
        Suma sum;
        sum.net = line->netValue;
        sum.vatAmount = line->vatAmount;
        sum.gross = line->grossValue;
        sum.rate = StawkaGrupa(line->vatRateText);
        if (withVatSums)
            AddVatSum(sum);
        totals += sum;
    });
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
    ForEachFilled(vatSums, [](Suma*& slot) {
        delete slot;
        slot = nullptr;
    });
    vatSumCount = 0;
}

KLString Faktura::GetDescription() {
    // Joined once rather than grown piece by piece: the archive describes every invoice.
    std::string text;
    text.reserve(size_t(number.length + issueDate.length + buyer.name.length) + 48);
    text.append(number.data, size_t(number.length));
    text.append("   ");
    text.append(issueDate.data, size_t(issueDate.length));
    text.append("   Nabywca: ");
    text.append(buyer.name.data, size_t(buyer.name.length));
    Calculate(true);
    text.append(",   kwota zł: ");
    const KLString amount = totals.gross.ToString(false);
    text.append(amount.data, size_t(amount.length));
    return KLString(text.c_str());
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

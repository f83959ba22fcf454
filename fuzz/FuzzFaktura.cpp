// The invoice file: whatever it holds, the invoice keeps its lines compact, calculates,
// describes and searches itself; an invoice that loaded whole is written again and loads to
// the same invoice. In memory, through the same code as files.
#include <string>

#include "FuzzFile.h"
#include "data/DataIO.h"
#include "data/DataSaver.h"
#include "invoice/Faktura.h"

namespace {

bool Compact(const Faktura& f) {
    if (f.lineCount < 0 || f.lineCount > Faktura::MaxLines)
        return false;
    for (int i = 0; i < Faktura::MaxLines; ++i)
        if ((f.lines[i] != nullptr) != (i < f.lineCount))
            return false;
    return true;
}

bool SameLine(const Sprzedaz& a, const Sprzedaz& b) {
    return a.name == b.name && a.price.Hundredths() == b.price.Hundredths() && a.unit == b.unit &&
           a.vatRateText == b.vatRateText && a.quantity.Hundredths() == b.quantity.Hundredths() &&
           a.discount.Hundredths() == b.discount.Hundredths();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Faktura invoice;
    const bool loaded = invoice.LoadFromData(data, size);
    FUZZ_CHECK(Compact(invoice));
    const KLString description = invoice.GetDescription();
    FUZZ_CHECK(invoice.vatSumCount >= 0 && invoice.vatSumCount <= invoice.lineCount);
    invoice.ContainsString(KLString("a"));
    if (!loaded)
        return 0;

    DataSaver saver;
    invoice.SaveTo(saver);
    std::string again;
    FUZZ_CHECK(saver.SaveToMemory(Tag("FVAT"), 2, again));
    Faktura back;
    FUZZ_CHECK(
        back.LoadFromData(reinterpret_cast<const unsigned char*>(again.data()), again.size()));
    FUZZ_CHECK(back.lineCount == invoice.lineCount);
    for (int i = 0; i < invoice.lineCount; ++i)
        FUZZ_CHECK(SameLine(*invoice.lines[i], *back.lines[i]));
    FUZZ_CHECK(back.GetDescription() == description);
    FUZZ_CHECK(back.ContainsString(invoice.buyer.name) && back.ContainsString(invoice.seller.bank));
    return 0;
}

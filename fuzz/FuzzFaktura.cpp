// The invoice file: whatever it holds, the invoice keeps its lines compact, calculates,
// describes and searches itself; an invoice that loaded whole is written again and loads to
// the same invoice.
#include "FuzzFile.h"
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
    return a.name == b.name && a.price.value == b.price.value && a.unit == b.unit &&
           a.vatRateText == b.vatRateText && a.quantity.value == b.quantity.value &&
           a.discount.value == b.discount.value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzFile("input.fvt", data, size);
    Faktura invoice;
    const bool loaded = invoice.LoadFromFile(path.c_str());
    FUZZ_CHECK(Compact(invoice));
    const KLString description = invoice.GetDescription();
    FUZZ_CHECK(invoice.vatSumCount >= 0 && invoice.vatSumCount <= invoice.lineCount);
    invoice.ContainsString(KLString("a"));
    if (!loaded)
        return 0;

    const std::string again = FuzzPath("again.fvt");
    FUZZ_CHECK(invoice.SaveToFile(again.c_str()));
    Faktura back;
    FUZZ_CHECK(back.LoadFromFile(again.c_str()));
    FUZZ_CHECK(back.lineCount == invoice.lineCount);
    for (int i = 0; i < invoice.lineCount; ++i)
        FUZZ_CHECK(SameLine(*invoice.lines[i], *back.lines[i]));
    FUZZ_CHECK(back.GetDescription() == description);
    FUZZ_CHECK(back.ContainsString(invoice.buyer.name) && back.ContainsString(invoice.seller.bank));
    return 0;
}

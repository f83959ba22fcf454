/*
 * Checks that Towar records come back unchanged after being written and reread, prices compared by
 * their hundredths.
 */
#include "FuzzRecord.h"
#include "data/Towar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRecords<Towar>(data, size, [](const Towar& a, const Towar& b) {
        return a.name == b.name && a.price.Hundredths() == b.price.Hundredths() &&
               a.unit == b.unit && a.vatRateText == b.vatRateText;
    });
}

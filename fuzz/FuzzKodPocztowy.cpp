/*
 * Runs FuzzRecords over KodPocztowy records, two being the same when code and town match.
 */
#include "FuzzRecord.h"
#include "data/KodPocztowy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRecords<KodPocztowy>(data, size, [](const KodPocztowy& a, const KodPocztowy& b) {
        return a.code == b.code && a.town == b.town;
    });
}

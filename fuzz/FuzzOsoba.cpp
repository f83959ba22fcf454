/*
 * Puts Osoba records through the shared write-and-reread check; a field left out of this
 * comparison could change on the way unnoticed.
 */
#include "FuzzRecord.h"
#include "data/Osoba.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRecords<Osoba>(data, size, [](const Osoba& a, const Osoba& b) {
        return a.name == b.name && a.address == b.address && a.postalCode == b.postalCode &&
               a.town == b.town && a.idNumber == b.idNumber && a.bank == b.bank &&
               a.accountNumber == b.accountNumber;
    });
}

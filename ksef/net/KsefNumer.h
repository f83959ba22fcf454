#pragma once

#include <string_view>

// The KSeF number of an accepted invoice: "NNNNNNNNNN-RRRRMMDD-FFFFFFFFFFFF-CC", 35
// characters, the last two the CRC-8 (polynomial 0x07, start 0x00) of the first 32 in upper-
// case hexadecimal. KSeF's answers are taken only when their number passes this check.
namespace ksefnumer {

unsigned char Crc8(std::string_view data);
bool Valid(std::string_view number);
// The seller's NIP the number begins with (empty when the number is not valid).
std::string_view Nip(std::string_view number);

} // namespace ksefnumer

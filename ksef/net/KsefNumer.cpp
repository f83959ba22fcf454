/*
 * Checks a KSeF number by its form first and its checksum last, and gives out the NIP only from a
 * number that passed both.
 */
#include "ksef/net/KsefNumer.h"

namespace ksefnumer {

namespace {

bool Digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool Hex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

// Bits go through from the top: the single byte 0x01 reaches 0x80 after seven shifts, and the
// eighth drops that bit and leaves 0x07.
unsigned char Crc8(std::string_view data) {
    unsigned char crc = 0;
    for (char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<unsigned char>((crc << 1) ^ 0x07)
                               : static_cast<unsigned char>(crc << 1);
    }
    return crc;
}

bool Valid(std::string_view number) {
    // The length is tested first, so the indexes and substr calls below stay in range: 10 + 1 + 8
    // + 1 + 12 + 1 + 2 = 35.
    if (number.size() != 35 || number[10] != '-' || number[19] != '-' || number[32] != '-')
        return false;
    if (!Digits(number.substr(0, 10)) || !Digits(number.substr(11, 8)) ||
        !Hex(number.substr(20, 12)) || !Hex(number.substr(33, 2)))
        return false;
    constexpr char kHex[] = "0123456789ABCDEF";
    const unsigned char crc = Crc8(number.substr(0, 32));
    return number[33] == kHex[crc >> 4] && number[34] == kHex[crc & 15];
}

std::string_view Nip(std::string_view number) {
    // The result points into the caller's characters, so it lasts no longer than they do.
    return Valid(number) ? number.substr(0, 10) : std::string_view();
}

} // namespace ksefnumer

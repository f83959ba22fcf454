#pragma once

#include <string>

// The Polish tax identification number (NIP): ten digits, the last a check digit. Users write
// it with dashes and blanks ("677-00-65-406", "677 006 54 06"); those carry no meaning.
namespace nip {

// The text with blanks and dashes removed, when what is left is exactly ten digits: true and
// the digits in `digits`. Anything else (letters, a country prefix, another length): false.
bool TenDigits(const char* text, std::string& digits);

// True when the ten digits' check digit is right: the first nine weighted 6, 5, 7, 2, 3, 4,
// 5, 6, 7, summed modulo 11, equal the tenth (a remainder of 10 is never a valid NIP).
bool CheckDigitValid(const std::string& digits);

// The text holds ten digits whose check digit is wrong: what a mistyped NIP looks like.
bool LooksMistyped(const char* text);

} // namespace nip

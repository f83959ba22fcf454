#pragma once

#include <cstddef>
#include <string>

// The Polish tax identification number (NIP): ten digits, the last a check digit. Users write
// it with dashes, blanks or dots ("677-00-65-406", "677 006 54 06", "677.006.54.06"), after a
// "NIP" word or a "PL" country prefix, and often beside a REGON in the same field; none of that
// carries meaning.
namespace nip {

// The text with blanks and dashes removed, when what is left is exactly ten digits: true and
// the digits in `digits`. Anything else (letters, a country prefix, another length): false.
bool TenDigits(const char* text, std::string& digits);

// True when the ten digits' check digit is right: the first nine weighted 6, 5, 7, 2, 3, 4,
// 5, 6, 7, summed modulo 11, equal the tenth (a remainder of 10 is never a valid NIP).
bool CheckDigitValid(const std::string& digits);

// What an identification text says about its NIP.
enum class State {
    Missing,    // no digit at all: no tax number (a private person)
    NotNip,     // digits, but none of them readable as a NIP
    Mistyped,   // ten digits whose check digit is wrong
    Impossible, // a right check digit, but no tax office has that code
    Valid,
};

struct Reading {
    State state = State::Missing;
    std::string digits; // the ten digits when Valid
};

// Reads the NIP out of an identification text as users write it. A run of digits (blanks,
// dashes and dots inside it ignored) is the NIP's when it follows a "NIP" or "VAT" word, a
// "PL" prefix, or no word at all; a run after another word ("REGON", "KRS", "tel.", a foreign
// country prefix) is some other number. Every ten-digit run that may be the NIP must have a
// right check digit: of two such runs, which one is meant cannot be told otherwise.
Reading Read(const char* text, size_t length);
Reading Read(const std::string& text);

// Why a reading cannot be the NIP of a document, in Polish, as the export lists it after the
// field's name: "błędna cyfra kontrolna", "brak numeru NIP", ... Empty for Valid.
const char* Problem(State state);

// The same reason as the contractor dialog shows it beside the field: empty where an invoice
// of that contractor can be exported (a valid NIP, or none at all).
const char* Mark(State state);

} // namespace nip

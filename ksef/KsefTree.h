#pragma once

#include <string>

struct KsefKorektaValues;
struct KsefValues;

// Writes the FA(3) tree of the values, in the order of the schema, into `xml`. False only when
// libxml2 runs out of memory; `xml` is empty then.
bool WriteTree(const KsefValues& values, std::string& xml);
// The same for a correction invoice (RodzajFaktury KOR).
bool WriteTree(const KsefKorektaValues& values, std::string& xml);

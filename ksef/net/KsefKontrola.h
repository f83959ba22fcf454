#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The checks of a document that can be made before it leaves, so that KSeF refuses nothing
// the program could have told at once: XML 1.0 in UTF-8 without a BOM, no processing
// instruction, none of the characters KSeF refuses, at most 1,000,000 bytes, valid against
// the FA(3) schema set, the seller's NIP that of the login, the issue date not after
// `today` ("RRRR-MM-DD", the local date). Each problem is one Polish line naming its field;
// none means the document may be sent.
std::vector<std::string> KsefKontrola(std::string_view document, const std::string& loginNip,
                                      const std::string& today);

// Today's local date as "RRRR-MM-DD".
std::string KsefToday(std::time_t now = 0);

// The folder of the FA(3) schema set the checks use: KALMENO_KSEF_SCHEMA_DIR of the
// environment when set, else the one the program was built with. Without a readable set
// the schema is not checked here (the document builder makes only valid documents).
std::string KsefSchemaFolder();

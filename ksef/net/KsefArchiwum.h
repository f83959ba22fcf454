#pragma once

#include <string>
#include <vector>

// What the archive window shows and finds of KSeF. Each invoice of the archive,
// "<dir>/archiwum/fvat_X.fvt", has its KSeF state (if it was ever sent) in
// "<dir>/ksef/fvat_X.ksef".
namespace ksefarchiwum {

// Whether KSeF is set up in this data folder (its settings were saved once). Until then the
// archive shows no KSeF state: a firm that does not use KSeF sees its archive as it was.
bool Configured(const std::string& dataDir);
// The archive's words for the invoice file: "KSeF: <numer>", "wysłana, czeka na KSeF",
// "odrzucona: <powód>", "niewysłana" (also for a state file that cannot be read).
std::string Label(const std::string& dataDir, const std::string& invoiceFile);
// The archive files of the invoices whose KSeF number holds `text` (letters in any case).
std::vector<std::string> FilesWithKsefNumber(const std::string& dataDir, const std::string& text);

// The archive's invoice files KSeF does not hold and has not refused, in name order: never
// sent, or sent without KSeF's decision known (those are asked about, or sent again with the
// same bytes). A refused invoice is corrected and sent from its own window.
std::vector<std::string> Unsent(const std::string& dataDir);

} // namespace ksefarchiwum

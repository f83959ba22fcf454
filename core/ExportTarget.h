#pragma once

#include <string>

// Where an export (the PDF of an invoice, its KSeF document) may write. Not over the invoice it
// was made from, and not into the data folder ".kalmeno" of the working directory, whose files
// are the program's own: either would be lost to a PDF or an XML file without a word. Files are
// told apart by identity (device and inode of the file, and of the folders above it), not by
// how their names are spelt, so "./a.fvt", "a.fvt" and a link to it are one file.
//
// Empty when `output` may be written; otherwise why not, as a sentence in the user's words.
// `input` (may be null) is the invoice file the export reads.
std::string RefusedExportTarget(const char* output, const char* input);

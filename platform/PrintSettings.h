#pragma once

#include "platform/BRect.h"

class BMessage;

// The fields of a print job's settings message. The page set-up fills the paper, the job
// dialog the destination, the file and the copies; a later job gets them back as they were.
namespace platform::print {

inline constexpr char kPaper[] = "paper";     // string: "A4" or "Letter"
inline constexpr char kPrinter[] = "printer"; // string: a CUPS destination; empty for a file
inline constexpr char kFile[] = "file";       // string: the PDF file chosen last
inline constexpr char kCopies[] = "copies";   // int32, at least 1

inline constexpr char kA4[] = "A4";
inline constexpr char kLetter[] = "Letter";

// The paper in points, A4 for a name not known.
BRect PaperRect(const char* paper);
// The text field of the settings, or the fallback when it has none.
const char* StringOf(const BMessage* settings, const char* field, const char* fallback);
// Replaces the field's value (there is one value per field in these settings).
void SetString(BMessage& settings, const char* field, const char* value);
void SetInt32(BMessage& settings, const char* field, int value);

} // namespace platform::print

#include <string>

namespace platform::print {

// The user's home directory, without a trailing slash ("/" at worst).
std::string HomeDirectory();
// The user's documents folder as `xdg-user-dir DOCUMENTS` names it (XDG_DOCUMENTS_DIR of
// user-dirs.dirs in $XDG_CONFIG_HOME, or ~/.config), when it names a folder other than the
// home directory and that folder exists; else the home directory.
std::string DocumentsDirectory();
// The PDF file offered for a document: its name made a file name plus ".pdf", in the folder
// of the file chosen last, or in the documents folder.
std::string DefaultPdfPath(const BMessage* settings, const std::string& documentName);

} // namespace platform::print

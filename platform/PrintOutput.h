#pragma once

#include <string>
#include <vector>

// Where printed pages go: the printers of the CUPS scheduler, or a PDF file.
namespace platform {

struct PrinterInfo {
    std::string name;        // the queue name CUPS knows it by
    std::string description; // what the user calls it, when the queue says
    bool isDefault = false;
};

// Every destination the scheduler offers, the default one marked. None, at once, when no
// scheduler runs.
std::vector<PrinterInfo> ListPrinters();

// Hands a PDF document to a CUPS queue as one job. False, with the reason in Polish, when the
// queue did not take the whole document.
bool SendToPrinter(const std::string& printer, const std::string& title, const std::string& pdf,
                   int copies, std::string& error);

// Writes the file under a temporary name in its directory, syncs it and renames it over the
// target, so a failed or interrupted write leaves any earlier file whole and no partial one.
// False, with the reason in Polish, when the file is not in place.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

} // namespace platform

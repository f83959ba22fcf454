/*
 * Turns one archived invoice into an e-invoice file and reports the outcome through the exit
 * status. The target is checked first, then the input is loaded as a correction or as a plain
 * invoice, and KsefDocument builds and writes the result. A step that fails prints its reason and
 * ends the run.
 */
#include "ksef/KsefCommand.h"

#include "core/ExportTarget.h"
#include "invoice/Faktura.h"
#include "invoice/Korekta.h"
#include "ksef/KsefDocument.h"

#include <memory>
#include <string>

int KsefCommand(int count, char** arguments, std::FILE* errors) {
    if (count != 2) {
        std::fprintf(errors, "Użycie: kalmeno --ksef FAKTURA.fvt WYNIK.xml\n");
        return 2;
    }
    // An empty answer accepts the target; any other text is the reason to print.
    const std::string refused = RefusedExportTarget(arguments[1], arguments[0]);
    if (!refused.empty()) {
        std::fprintf(errors, "%s\n", refused.c_str());
        return 1;
    }
    KsefDocument document;
    // A correction invoice of the archive gives its document of the kind KOR.
    if (Korekta::IsKorektaFile(arguments[0])) {
        auto korekta = std::make_unique<Korekta>();
        if (!korekta->LoadFromFile(arguments[0])) {
            std::fprintf(errors, "Nie można odczytać faktury korygującej %s\n", arguments[0]);
            return 1;
        }
        // Export leaves at least one problem whenever it returns false, so a failure has something
        // to print.
        if (!document.Export(*korekta, arguments[1])) {
            for (const std::string& problem : document.problems)
                std::fprintf(errors, "%s\n", problem.c_str());
            return 1;
        }
        return 0;
    }
    Faktura faktura;
    if (!faktura.LoadFromFile(arguments[0])) {
        std::fprintf(errors, "Nie można odczytać faktury %s\n", arguments[0]);
        return 1;
    }
    if (!document.Export(faktura, arguments[1])) {
        for (const std::string& problem : document.problems)
            std::fprintf(errors, "%s\n", problem.c_str());
        return 1;
    }
    return 0;
}

#include "ksef/KsefCommand.h"

#include "core/ExportTarget.h"
#include "invoice/Faktura.h"
#include "ksef/KsefDocument.h"

#include <string>

int KsefCommand(int count, char** arguments, std::FILE* errors) {
    if (count != 2) {
        std::fprintf(errors, "Użycie: kalmeno --ksef FAKTURA.fvt WYNIK.xml\n");
        return 2;
    }
    const std::string refused = RefusedExportTarget(arguments[1], arguments[0]);
    if (!refused.empty()) {
        std::fprintf(errors, "%s\n", refused.c_str());
        return 1;
    }
    Faktura faktura;
    if (!faktura.LoadFromFile(arguments[0])) {
        std::fprintf(errors, "Nie można odczytać faktury %s\n", arguments[0]);
        return 1;
    }
    KsefDocument document;
    if (!document.Export(faktura, arguments[1])) {
        for (const std::string& problem : document.problems)
            std::fprintf(errors, "%s\n", problem.c_str());
        return 1;
    }
    return 0;
}

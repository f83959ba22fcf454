/*
 * Recalculates an invoice or a correction, reads it into plain values, turns those into XML text
 * and writes that to disk. The stages share `xml` and `problems`: Build clears both and leaves
 * `xml` empty when it fails, which is how Write knows there is nothing to save.
 */
#include "ksef/KsefDocument.h"

#include "core/AtomicFile.h"
#include "invoice/Faktura.h"
#include "invoice/Korekta.h"
#include "ksef/KsefKorekta.h"
#include "ksef/KsefTree.h"
#include "ksef/KsefValues.h"

bool KsefDocument::Build(Faktura& faktura) {
    xml.clear();
    problems.clear();
    faktura.Calculate(true);
    const KsefValues values = ReadInvoice(faktura, createdAt, problems);
    if (!problems.empty())
        return false;
    if (!WriteTree(values, xml)) {
        problems.push_back("Nie można zbudować dokumentu KSeF: brak pamięci");
        return false;
    }
    return true;
}

bool KsefDocument::Export(Faktura& faktura, const char* path) {
    return Build(faktura) && Write(path);
}

bool KsefDocument::Build(Korekta& korekta) {
    xml.clear();
    problems.clear();
    korekta.Calculate();
    const KsefKorektaValues values = ReadKorekta(korekta, createdAt, problems);
    if (!problems.empty())
        return false;
    if (!WriteTree(values, xml)) {
        problems.push_back("Nie można zbudować dokumentu KSeF: brak pamięci");
        return false;
    }
    return true;
}

bool KsefDocument::Export(Korekta& korekta, const char* path) {
    return Build(korekta) && Write(path);
}

bool KsefDocument::Write(const char* path) {
    // After a failed Build the list already names the causes, so the general message is kept for a
    // document that was not built at all.
    if (xml.empty()) {
        if (problems.empty())
            problems.push_back("Nie zbudowano dokumentu KSeF");
        return false;
    }
    int error = 0;
    if (!WriteFileAtomically(path, {xml}, error)) {
        // A null path ends up here too, and joining a null pointer to a string is undefined.
        problems.push_back(std::string("Nie można zapisać pliku ") + (path ? path : "") + ": " +
                           WriteFailureReason(error));
        return false;
    }
    return true;
}

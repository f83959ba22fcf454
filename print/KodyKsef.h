#pragma once

#include "print/QrCode.h"

#include <string>

class Secret;

// The verification codes a printout of an invoice known to KSeF carries, made from the state
// the sending keeps beside the archive (".kalmeno/ksef/<name>.ksef" for
// ".kalmeno/archiwum/<name>.fvt"):
//  - KOD I for every invoice with a frozen document, its KSeF number under it, or "OFFLINE"
//    while it has none;
//  - KOD II beside it for an invoice issued offline, "CERTYFIKAT" under it.
// An invoice never frozen for KSeF has none: it prints as it always did.
struct KodyKsef {
    std::string linkI;
    std::string podpisI; // what stands under KOD I
    std::string linkII;  // empty but for an offline invoice

    bool Puste() const { return linkI.empty(); }
};

// The codes of the invoice in the archive file `invoicePath`. False, with `problem` saying
// why in Polish, when the invoice has a frozen document but a code cannot be made (the KOD II
// of an offline invoice without its Offline certificate, a damaged state file); `kody` is left
// empty for an invoice that has no frozen document.
// `keyPassword`: the Offline certificate key's password for this run, null when there is none.
bool KodyDlaFaktury(const std::string& invoicePath, KodyKsef& kody, std::string& problem,
                    const Secret* keyPassword = nullptr);

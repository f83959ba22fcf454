#pragma once

#include "data/DataIO.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

// Where an invoice stands with KSeF.
enum class KsefStanFaktury {
    Niewyslana, // never sent, or refused by KSeF (then it may be corrected and sent again)
    Wyslana,    // sent (or its sending begun): KSeF's decision is not known yet
    Przyjeta,   // KSeF gave it its number
    Odrzucona,  // KSeF refused it; `powod` says why
};

// What the program keeps of one invoice's way into KSeF, in ".kalmeno/ksef/<name>.ksef"
// beside the archive file "<name>.fvt", written whole or not at all:
//  - the document exactly as it was (to be) sent, frozen at the first send with the time of
//    its making inside it, and its SHA-256, so that a resend sends the same bytes and the QR
//    code and a correction can refer to them;
//  - the session's and the invoice's reference numbers, kept before the program waits for
//    KSeF, so that after a kill the next run asks KSeF about them instead of sending again;
//  - the KSeF number, the official receipt (UPO), the state and its history.
// Tagged file, magic "KSEF"; items this version does not know are skipped, so a later
// version's file still reads.
class KsefStan {
public:
    static constexpr unsigned Magic = Tag("KSEF");
    static constexpr unsigned Version = 1;

    // ".kalmeno/ksef/" + the archive file's name with ".ksef" for ".fvt", under `dataDir`
    // (".kalmeno"), for the invoice numbered `number` (as it stands, as the archive names it).
    static std::string PathFor(const std::string& dataDir, const char* number);

    // Missing for no file; Damaged for a cut or altered one (the document no longer matching
    // its digest included).
    FileState Load(const std::string& path);
    // Creates the folder when needed; false with the errno in `error`.
    bool Save(const std::string& path, int& error) const;
    // The bytes Save writes.
    std::string Bytes() const;

    // Freezes `xml` as the document of this invoice (its digest with it).
    void Freeze(std::string xml);
    bool Frozen() const { return !document.empty(); }
    void Note(const std::string& text, std::time_t when = 0);
    // The archive's words: "KSeF: <numer>", "wysłana, czeka na KSeF", "odrzucona: <powód>",
    // "niewysłana".
    std::string Label() const;

    KsefStanFaktury state = KsefStanFaktury::Niewyslana;
    std::string document;    // the frozen FA(3) bytes
    std::string hash;        // their SHA-256, Base64
    std::string environment; // the environment's name it was sent to
    std::string baseUrl;     // and its address then
    std::string invoiceNumber;
    std::string sellerNip;
    std::string mode = "online";
    std::string session;   // reference number of the session it was sent in
    std::string reference; // reference number of the invoice in that session
    std::string ksefNumber;
    std::string upo;    // the receipt as KSeF gave it
    std::string reason; // KSeF's refusal: code and description
    std::vector<std::pair<std::time_t, std::string>> history;
};

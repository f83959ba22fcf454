#pragma once

#include <ctime>
#include <string>
#include <vector>

class Faktura;
class Korekta;

// The structured e-invoice of the national e-invoice system (KSeF), form FA(3), made from an
// invoice: seller, buyer, dates, lines with their rates, the sums per rate, the amount due and
// the payment. It is built as an XML tree, never as pasted text, and is valid against the
// official FA(3) schema whenever Build succeeds.
class KsefDocument {
public:
    // Recalculates the invoice, then builds the document into `xml`. False when the invoice
    // cannot be stated in the document: every problem is then in `problems` (Polish, one per
    // field, in the order of the invoice) and `xml` is empty.
    bool Build(Faktura& faktura);
    // Build, then write the document to `path` in one piece. False with the problems listed
    // when building or writing fails; nothing is written then, and a file of that name that
    // was there before stays as it was.
    bool Export(Faktura& faktura, const char* path);
    // The same for a correction invoice: a document of the kind KOR that names the corrected
    // invoice, states the lines before the correction (StanPrzed) and after it, and the
    // differences as its sums.
    bool Build(Korekta& korekta);
    bool Export(Korekta& korekta, const char* path);
    // Writes the document built last to `path` in one piece; false with the reason in
    // `problems` when it cannot, and nothing written then.
    bool Write(const char* path);

    // When the document says it was made (DataWytworzeniaFa); 0 means the present moment.
    std::time_t createdAt = 0;
    std::string xml;
    std::vector<std::string> problems;
};

// The namespace of FA(3) documents.
inline constexpr const char* KSEF_NAMESPACE = "http://crd.gov.pl/wzor/2025/06/25/13775/";

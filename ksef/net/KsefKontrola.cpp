/*
 * Checks an invoice document and returns the problems found as Polish texts for the user. Size,
 * encoding and XML syntax come first, and a failure there ends the check at once, because the
 * later steps need a parsed document. After that the problems add up: declared encoding,
 * processing instructions, schema, seller's NIP and issue date. The schema is loaded at first need
 * and shared by later calls; without it that step is skipped, so an empty list does not prove that
 * the schema was applied.
 */
#include "ksef/net/KsefKontrola.h"

#include "ksef/KsefDocument.h"
#include "ksef/net/Handles.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <mutex>

#ifndef KALMENO_KSEF_SCHEMA_DIR
// Used when the environment variable of the same name is unset or empty.
#define KALMENO_KSEF_SCHEMA_DIR ""
#endif

namespace {

// In bytes, not characters. The message in KsefKontrola spells the limit out as text, so change
// both together.
constexpr size_t kMaxDocument = 1000000;

// Code points KSeF refuses (the "discouraged" ones of XML 1.0) and those XML 1.0 forbids.
bool Refused(unsigned c) {
    // Of the control characters below the space only tab, line feed and carriage return pass.
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    // U+0085, the next-line character, is left out of the range on purpose: it passes.
    if ((c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF))
        return true;
    if (c >= 0xD800 && c <= 0xDFFF)
        return true;
    return (c & 0xFFFE) == 0xFFFE; // U+xFFFE and U+xFFFF of every plane
}

// Checks the bytes as UTF-8; the first problem found, or empty.
std::string EncodingProblem(std::string_view bytes) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
        return "Kodowanie: dokument zaczyna się znakiem BOM";
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        unsigned c = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Each lead byte keeps only its payload bits, and every following byte adds six more:
            // C4 85 gives 4, then 4 * 64 + 5 = 0x105, the letter "ą". Leads C0 and C1 could only
            // begin overlong forms, so they fall through to the error.
            c = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            extra = 3;
        } else {
            return "Kodowanie: to nie jest poprawny tekst UTF-8 (bajt " + std::to_string(i) + ")";
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= bytes.size())
                return "Kodowanie: tekst UTF-8 urwany na końcu";
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return "Kodowanie: to nie jest poprawny tekst UTF-8 (bajt " +
                       std::to_string(i + k) + ")";
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses overlong forms and values past Unicode's end: E0 80 AF would give 0x2F, which
        // belongs in one byte. Surrogates such as ED A0 80 get through here and are caught by
        // Refused.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return "Kodowanie: to nie jest poprawny tekst UTF-8 (bajt " + std::to_string(i) + ")";
        if (Refused(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", c);
            return std::string("Znaki: dokument zawiera znak ") + code +
                   ", którego KSeF nie przyjmuje";
        }
        i += extra + 1;
    }
    return {};
}

// The FA(3) schema set, parsed once for the run (it is large); null when it is not there.
xmlSchemaPtr Schema() {
    static std::once_flag once;
    static xmlSchemaPtr schema = nullptr;
    // Runs once even when it fails: a missing or broken schema stays null until the program
    // restarts, and a later change of the folder has no effect. Other threads wait here for the
    // first load.
    std::call_once(once, [] {
        const std::string path = KsefSchemaFolder() + "/schemat.xsd";
        // "/schemat.xsd" alone has 12 characters, so a path no longer than that means no folder is
        // set.
        if (path.size() <= 12)
            return;
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
        if (!parser)
            return;
        // The empty handler keeps the parser's messages off the standard error output; a failed
        // parse shows only as null.
        xmlSchemaSetParserStructuredErrors(
            parser, [](void*, xmlErrorPtr) {}, nullptr);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    });
    return schema;
}

// Handed to libxml2 as the callback's context; the list belongs to the caller and must outlive the
// validation.
struct SchemaErrors {
    std::vector<std::string>* problems;
    int count = 0;
};

void CollectSchemaError(void* sink, xmlErrorPtr error) {
    auto* errors = static_cast<SchemaErrors*>(sink);
    // Only the first 20 errors are reported, though the count goes on. An error without a message
    // is not counted, which leaves it to the general problem in KsefKontrola.
    if (!error || !error->message || ++errors->count > 20)
        return;
    std::string text = error->message;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    errors->problems->push_back("Schemat FA(3), wiersz " + std::to_string(error->line) + ": " +
                                text);
}

// Text of the first node found, or empty when nothing matches, so a missing element and an empty
// one look the same to the caller.
std::string Value(xmlXPathContextPtr xpath, const char* expression) {
    xmlXPathObjectPtr found =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), xpath);
    std::string value;
    if (found && found->nodesetval && found->nodesetval->nodeNr > 0) {
        xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
        if (text)
            value = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    xmlXPathFreeObject(found);
    return value;
}

// Siblings are walked by the loop and children by recursion. Starting from the document's children
// also covers instructions before and after the root element; the XML declaration is not such a
// node.
bool HasProcessingInstruction(xmlNodePtr node) {
    for (; node; node = node->next)
        if (node->type == XML_PI_NODE || HasProcessingInstruction(node->children))
            return true;
    return false;
}

} // namespace

std::string KsefSchemaFolder() {
    const char* fromEnvironment = std::getenv("KALMENO_KSEF_SCHEMA_DIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : KALMENO_KSEF_SCHEMA_DIR;
}

// Zero stands for the current time. The date is that of the machine's local time zone, so around
// midnight it can differ from the UTC date.
std::string KsefToday(std::time_t now) {
    if (!now)
        now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::vector<std::string> KsefKontrola(std::string_view document, const std::string& loginNip,
                                      const std::string& today) {
    std::vector<std::string> problems;
    if (document.size() > kMaxDocument) {
        problems.push_back("Rozmiar: dokument ma " + std::to_string(document.size()) +
                           " bajtów, KSeF przyjmuje najwyżej 1 000 000");
        return problems;
    }
    if (std::string problem = EncodingProblem(document); !problem.empty()) {
        problems.push_back(problem);
        return problems;
    }
    // The size limit above keeps the cast to int in range. XML_PARSE_NONET stops the parser from
    // fetching anything over the network.
    XmlDoc doc(xmlReadMemory(document.data(), int(document.size()), "faktura.xml", "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        problems.push_back("XML: dokument nie jest poprawnym dokumentem XML 1.0");
        return problems;
    }
    // The comparison ignores case, so "utf-8" passes, as does a document with no encoding
    // recorded.
    if (doc->encoding &&
        xmlStrcasecmp(doc->encoding, reinterpret_cast<const xmlChar*>("UTF-8")) != 0)
        problems.push_back("Kodowanie: prolog XML podaje kodowanie inne niż UTF-8");
    if (HasProcessingInstruction(doc->children))
        problems.push_back("XML: dokument zawiera instrukcję przetwarzania");
    if (xmlSchemaPtr schema = Schema()) {
        SchemaErrors errors{&problems};
        xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
        if (context) {
            xmlSchemaSetValidStructuredErrors(context, CollectSchemaError, &errors);
            const int result = xmlSchemaValidateDoc(context, doc.get());
            xmlSchemaFreeValidCtxt(context);
            // A nonzero result covers both an invalid document and an internal error of the
            // validator; this adds a problem when the callback counted none.
            if (result != 0 && errors.count == 0)
                problems.push_back("Schemat FA(3): dokument niezgodny ze schematem");
        }
    }
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc.get());
    if (xpath) {
        // XPath 1.0 has no default namespace, so the paths need a prefix bound to the schema's
        // namespace. The prefix is local to these queries; the document may use another or none.
        xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar*>("fa"),
                           reinterpret_cast<const xmlChar*>(KSEF_NAMESPACE));
        const std::string sellerNip =
            Value(xpath, "/fa:Faktura/fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:NIP");
        const std::string issueDate = Value(xpath, "/fa:Faktura/fa:Fa/fa:P_1");
        xmlXPathFreeContext(xpath);
        if (sellerNip != loginNip)
            problems.push_back("NIP sprzedawcy " + sellerNip +
                               ": inny niż NIP, którym program loguje się do KSeF (" + loginNip +
                               ", z Konfiguracji)");
        // Dates "RRRR-MM-DD" compare as texts.
        if (issueDate.size() != 10)
            problems.push_back("Data wystawienia: brak daty w dokumencie");
        else if (issueDate > today)
            problems.push_back("Data wystawienia " + issueDate + ": późniejsza niż dzisiejsza (" +
                               today + "), KSeF nie przyjmuje faktur z datą z przyszłości");
    }
    return problems;
}

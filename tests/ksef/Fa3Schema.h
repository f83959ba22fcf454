#pragma once

#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "ksef/KsefDocument.h"

// The official FA(3) schema set, loaded once from KALMENO_KSEF_SCHEMA_DIR, with no network.
class Fa3Schema {
public:
    static Fa3Schema& Instance() {
        static Fa3Schema schema;
        return schema;
    }

    // True when the schema set could be read; `loadErrors` says why not.
    bool Loaded() const { return schema != nullptr; }

    // True when the text is a well-formed document that the schema accepts; the validator's
    // messages otherwise.
    bool Validate(const std::string& xml, std::string& errors) {
        errors.clear();
        if (!schema) {
            errors = "schema set not loaded from " + path + ": " + loadErrors;
            return false;
        }
        xmlDocPtr doc =
            xmlReadMemory(xml.data(), int(xml.size()), "faktura.xml", nullptr, XML_PARSE_NONET);
        if (!doc) {
            errors = "not a well-formed XML document";
            return false;
        }
        xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(context, Collect, &errors);
        const int result = xmlSchemaValidateDoc(context, doc);
        xmlSchemaFreeValidCtxt(context);
        xmlFreeDoc(doc);
        return result == 0;
    }

    std::string path;
    std::string loadErrors;

private:
    Fa3Schema() : path(std::string(KALMENO_KSEF_SCHEMA_DIR) + "/schemat.xsd") {
        xmlInitParser();
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
        if (!parser) {
            loadErrors = "cannot open";
            return;
        }
        xmlSchemaSetParserStructuredErrors(parser, Collect, &loadErrors);
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
    ~Fa3Schema() {
        if (schema)
            xmlSchemaFree(schema);
    }

    static void Collect(void* sink, xmlErrorPtr error) {
        std::string& text = *static_cast<std::string*>(sink);
        if (error && error->message) {
            text += "line " + std::to_string(error->line) + ": " + error->message;
        }
    }

    xmlSchemaPtr schema = nullptr;
};

// Reads values back out of a document by XPath, with "fa:" as the FA(3) namespace.
class Fa3Reader {
public:
    explicit Fa3Reader(const std::string& xml)
        : doc(xmlReadMemory(xml.data(), int(xml.size()), "faktura.xml", nullptr, XML_PARSE_NONET)) {
    }
    ~Fa3Reader() {
        if (doc)
            xmlFreeDoc(doc);
    }
    Fa3Reader(const Fa3Reader&) = delete;
    Fa3Reader& operator=(const Fa3Reader&) = delete;

    // The text of every node the expression selects, in document order.
    std::vector<std::string> All(const std::string& expression) const {
        std::vector<std::string> texts;
        if (!doc)
            return texts;
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        xmlXPathRegisterNs(context, BAD_CAST "fa", BAD_CAST KSEF_NAMESPACE);
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
        if (result && result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                texts.push_back(content ? reinterpret_cast<const char*>(content) : "");
                xmlFree(content);
            }
        }
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return texts;
    }

    // The text of the one node selected; "<none>" or "<several>" otherwise, so that a
    // comparison shows what went wrong.
    std::string One(const std::string& expression) const {
        const std::vector<std::string> texts = All(expression);
        if (texts.empty())
            return "<none>";
        if (texts.size() > 1)
            return "<several>";
        return texts[0];
    }

    bool Has(const std::string& expression) const { return !All(expression).empty(); }

    xmlDocPtr doc;
};

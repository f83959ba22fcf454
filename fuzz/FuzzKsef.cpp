// The KSeF document of any invoice file, as `kalmeno --ksef` builds it: either a document the
// official FA(3) schema set accepts and no problems, or no document and at least one problem,
// each a readable text.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzFile.h"
#include "invoice/Faktura.h"
#include "ksef/KsefDocument.h"
#include "tests/ksef/Fa3Schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without the schema set every document would pass unchecked.
    FUZZ_CHECK(Fa3Schema::Instance().Loaded());
    auto invoice = std::make_unique<Faktura>();
    if (!invoice->LoadFromData(data, size))
        return 0; // the command refuses an invoice it cannot read whole
    KsefDocument document;
    document.createdAt = 1735689600; // a fixed moment: the same input builds the same bytes
    if (document.Build(*invoice)) {
        FUZZ_CHECK(document.problems.empty());
        std::string errors;
        if (!Fa3Schema::Instance().Validate(document.xml, errors)) {
            std::fprintf(stderr, "%s\n", errors.c_str());
            FuzzFault("the document is not valid FA(3)");
        }
        // Building again from the recalculated invoice gives the same document.
        KsefDocument again;
        again.createdAt = document.createdAt;
        FUZZ_CHECK(again.Build(*invoice) && again.xml == document.xml);
    } else {
        FUZZ_CHECK(document.xml.empty());
        FUZZ_CHECK(!document.problems.empty());
        for (const std::string& problem : document.problems)
            FUZZ_CHECK(!problem.empty() &&
                       xmlCheckUTF8(reinterpret_cast<const xmlChar*>(problem.c_str())) != 0);
    }
    return 0;
}

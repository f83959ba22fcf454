#include "print/FakturaPdfExport.h"

#include "core/ExportTarget.h"
#include "invoice/Faktura.h"
#include "invoice/Korekta.h"
#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"
#include "print/FakturaPrinting.h"
#include "print/KodyKsef.h"
#include "print/KorektaPrintView.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// The variant words without their Polish letters, as they are typed on a command line; the
// proper spelling is taken too.
int VariantOf(const char* word) {
    static const char* const kWords[][2] = {
        {"oryginal", "oryginał"}, {"kopia", "kopia"}, {"duplikat", "duplikat"}};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(word, kWords[i][0]) == 0 || std::strcmp(word, kWords[i][1]) == 0)
            return i;
    return -1;
}

int Fail(const char* format, const char* what) {
    std::fprintf(stderr, "kalmeno: ");
    std::fprintf(stderr, format, what);
    std::fprintf(stderr, "\n");
    return 1;
}

} // namespace

int RunPdfExport(int argc, char** argv) {
    if (argc < 4 || argc > 5)
        return Fail("%s", "użycie: kalmeno --pdf FAKTURA.fvt WYJŚCIE.pdf "
                          "[oryginal|kopia|duplikat]");
    const char* source = argv[2];
    const char* out = argv[3];
    const int variant = argc == 5 ? VariantOf(argv[4]) : 0;
    if (variant < 0)
        return Fail("nieznany wariant wydruku „%s” (oryginal, kopia albo duplikat)", argv[4]);

    struct stat info;
    if (::stat(source, &info) != 0)
        return Fail("nie ma pliku faktury „%s”", source);
    if (!S_ISREG(info.st_mode))
        return Fail("„%s” nie jest plikiem faktury", source);
    const std::string refused = RefusedExportTarget(out, source);
    if (!refused.empty())
        return Fail("%s", refused.c_str());
    BPrintJob job("Faktura");
    job.SetSettings(BPrintJob::PdfFileSettings(out, "A4"));
    // A correction invoice lies in the archive beside the invoices and prints the same way.
    if (Korekta::IsKorektaFile(source)) {
        auto korekta = std::make_unique<Korekta>();
        if (!korekta->LoadFromFile(source))
            return Fail("nie można wczytać faktury korygującej z pliku „%s”", source);
        korekta->Calculate();
        KorektaPrintView view(korekta.get());
        view.variant = variant;
        if (!PrintKorektaPages(job, view))
            return Fail("%s", job.ErrorText().c_str());
        return 0;
    }
    auto invoice = std::make_unique<Faktura>();
    if (!invoice->LoadFromFile(source))
        return Fail("nie można wczytać faktury z pliku „%s”", source);
    // The printed figures are those of the form, which always shows the invoice computed.
    invoice->Calculate(true);

    // An invoice known to KSeF is never printed without its verification codes.
    KodyKsef kody;
    std::string problem;
    if (!KodyDlaFaktury(source, kody, problem))
        return Fail("%s", problem.c_str());

    FakturaPrintView view(invoice.get());
    view.variant = variant;
    if (!PrintFakturaPages(job, view, &kody))
        return Fail("%s", job.ErrorText().c_str());
    return 0;
}

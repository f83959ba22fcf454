#pragma once

#include "invoice/Faktura.h"
#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"
#include "print/FakturaPrinting.h"
#include "tests/support/SampleInvoice.h"

#include <cstdio>
#include <string>

// Invoices of a chosen size and the PDF their printing writes, through the same renderer the
// invoice window uses.
namespace printed {

// n lines over `rates` distinct rate texts ("1", "2", ... cycling), computed as the form
// keeps them. Every line has its own name, so each row can be told apart on the page.
inline void FillLines(Faktura& f, int n, int rates) {
    FillSampleInvoice(f);
    for (int i = 0; i < f.lineCount; ++i) {
        delete f.lines[i];
        f.lines[i] = nullptr;
    }
    for (int i = 0; i < n; ++i) {
        char name[32], price[16], rate[16];
        std::snprintf(name, sizeof name, "Towar-%d", i + 1);
        std::snprintf(price, sizeof price, "%d,%02d", 1 + i % 97, i % 100);
        std::snprintf(rate, sizeof rate, "%d", rates > 0 ? 1 + i % rates : 22);
        f.lines[i] = NewLine(name, price, "szt.", rate, "2", i % 3 == 0 ? "5" : "0");
    }
    f.lineCount = n;
    f.Calculate(true);
}

// Prints the invoice into a PDF file; false when the job did not write it.
inline bool ToFile(Faktura& f, int variant, const std::string& path, std::string* error = nullptr) {
    BPrintJob job("Faktura");
    job.SetSettings(BPrintJob::PdfFileSettings(path.c_str(), "A4"));
    FakturaPrintView view(&f);
    view.variant = variant;
    const bool ok = PrintFakturaPages(job, view);
    if (error != nullptr)
        *error = job.ErrorText();
    return ok;
}

} // namespace printed

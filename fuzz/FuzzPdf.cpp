// The printed invoice of any invoice file, as `kalmeno --pdf` writes it: whatever the file
// holds, the pages are laid out and drawn, and the document set from them has exactly the
// pages the view counts. Drawn into a PDF file in the fuzzer's own directory (the print job writes
// files only); no display.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzFile.h"
#include "invoice/Faktura.h"
#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"
#include "print/FakturaPrinting.h"

namespace {

// The number of pages of a PDF file cairo wrote: its page tree root's /Count.
int PdfPageCount(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    std::string bytes;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, got);
    std::fclose(file);
    if (bytes.compare(0, 5, "%PDF-") != 0)
        return -1;
    const std::size_t pages = bytes.find("/Type /Pages");
    if (pages == std::string::npos)
        return -1;
    const std::size_t count = bytes.find("/Count ", pages);
    const std::size_t end = bytes.find(">>", pages);
    if (count == std::string::npos || count > end)
        return -1;
    return std::atoi(bytes.c_str() + count + 7);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto invoice = std::make_unique<Faktura>();
    invoice->LoadFromData(data, size);
    invoice->Calculate(true);

    BPrintJob job("Faktura");
    static const std::string out = FuzzPath("out.pdf");
    job.SetSettings(BPrintJob::PdfFileSettings(out.c_str(), "A4"));
    // One view for the run, as one view prints every page of a job: each drawing starts with
    // room for as much as the one before. Kept to the end of the process, past the toolkit's
    // own ends.
    static FakturaPrintView& view = *new FakturaPrintView(nullptr);
    view.invoice = invoice.get();
    view.variant = int(size % 3);
    const int pages = view.PageCount();
    FUZZ_CHECK(pages >= 1);
    FUZZ_CHECK(SpoolFakturaPages(job, view));
    FUZZ_CHECK(job.SpooledPages() == pages);
    // Every input is laid out and drawn; one in 1024 is also set in PDF by cairo and pango,
    // which takes a hundred times as long as everything before it.
    if (!OneIn(1024, data, size))
        return 0;
    std::remove(out.c_str());
    FUZZ_CHECK(job.CommitJob());
    FUZZ_CHECK(PdfPageCount(out) == pages);
    return 0;
}

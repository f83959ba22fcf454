// The printed invoice: pages drawn into PDF and handed over, as the printing thread does after
// the invoice window's dialogs; what the window's own thread spends on a print; and the whole
// `kalmeno --pdf` command.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchInvoices.h"
#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"
#include "print/FakturaPrinting.h"

namespace {

std::string MakeDir(const char* base) {
    std::string dir = std::string(base) + "/kalmeno-bench-XXXXXX";
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

// From the job's start to the file in place: every page drawn, the PDF finished and written
// with the atomic save (synced). range(0) lines; range(1) 0 writes to disk, 1 to memory
// (/dev/shm), where the sync costs nothing and the drawing shows alone.
void BM_PrintInvoiceToPdf(benchmark::State& state) {
    const std::string dir = MakeDir(state.range(1) ? "/dev/shm" : "/tmp");
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    Faktura f;
    FillBenchInvoice(f, 12, int(state.range(0)));
    f.Calculate(true);
    const std::string path = dir + "/faktura.pdf";
    FakturaPrintView view(&f);
    int pages = 0;
    for (auto _ : state) {
        BPrintJob job("Faktura");
        job.SetSettings(BPrintJob::PdfFileSettings(path.c_str(), "A4"));
        if (!PrintFakturaPages(job, view)) {
            state.SkipWithError(job.ErrorText().c_str());
            break;
        }
        pages = job.SpooledPages();
    }
    state.counters["pages"] = pages;
    std::error_code ignored;
    state.counters["bytes"] = double(std::filesystem::file_size(path, ignored));
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_PrintInvoiceToPdf)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// What the invoice window's own thread does once the job dialog has closed: the view draws
// every page into the job (recorded, not yet set in PDF) and the job goes to the printing
// thread. Setting the pages in PDF and handing them over (above) run there, not in the window.
void BM_SpoolInvoicePages(benchmark::State& state) {
    Faktura f;
    FillBenchInvoice(f, 12, int(state.range(0)));
    f.Calculate(true);
    FakturaPrintView view(&f);
    int pages = 0;
    for (auto _ : state) {
        BPrintJob job("Faktura");
        job.SetSettings(BPrintJob::PdfFileSettings("/dev/null", "A4"));
        if (!SpoolFakturaPages(job, view)) {
            state.SkipWithError(job.ErrorText().c_str());
            break;
        }
        pages = job.SpooledPages();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_SpoolInvoicePages)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The batch command as an accountant runs it: a new process that loads the invoice file,
// sets up the fonts and writes the PDF. range(0) lines; range(1) 0 writes to disk, 1 to
// memory (/dev/shm), where the atomic save's sync costs nothing.
void BM_PdfCommand(benchmark::State& state) {
    const std::string dir = MakeDir(state.range(1) ? "/dev/shm" : "/tmp");
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string source = dir + "/faktura.fvt";
    {
        Faktura f;
        FillBenchInvoice(f, 12, int(state.range(0)));
        f.SaveToFile(source.c_str());
    }
    const std::string command = "env -u DISPLAY '" KALMENO_BINARY "' --pdf '" + source + "' '" +
                                dir + "/faktura.pdf' kopia";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("kalmeno --pdf failed");
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_PdfCommand)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The KSeF document of an invoice: building the FA(3) tree and writing it out in one piece.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchInvoices.h"
#include "ksef/KsefDocument.h"

namespace {

// The benchmark invoice with what the document needs: dates of the system's years and
// valid NIPs.
void FillExportableBenchInvoice(Faktura& f, int lines) {
    FillBenchInvoice(f, 12, lines);
    f.issueDate = KLString("05.01.2026");
    f.saleDate = KLString("04.01.2026");
    f.paymentMethod = KLString("Przelew, termin: 19.01.2026");
    f.seller.idNumber = KLString("526-025-02-74");
    f.buyer.idNumber = KLString("777-000-00-05");
}

void BM_KsefBuild(benchmark::State& state) {
    Faktura f;
    FillExportableBenchInvoice(f, int(state.range(0)));
    KsefDocument document;
    for (auto _ : state) {
        if (!document.Build(f)) {
            state.SkipWithError(document.problems.front().c_str());
            return;
        }
        benchmark::DoNotOptimize(document.xml.data());
    }
    state.counters["bytes"] = double(document.xml.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KsefBuild)->Arg(1000)->Arg(1)->Unit(benchmark::kMillisecond);

// What the menu item and the command line do once the invoice is in memory: build, then the
// atomic write (temporary file, fsync, rename).
void BM_KsefExport(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "kalmeno-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = dir + "/00012_2026.xml";
    Faktura f;
    FillExportableBenchInvoice(f, int(state.range(0)));
    KsefDocument document;
    for (auto _ : state) {
        if (!document.Export(f, path.c_str())) {
            state.SkipWithError(document.problems.front().c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KsefExport)->Arg(1000)->Unit(benchmark::kMillisecond);

// The command line's whole work for an archived invoice: load, build, write.
void BM_KsefFromArchiveFile(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "kalmeno-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string invoice = dir + "/fvat_00012_2026.fvt";
    const std::string path = dir + "/00012_2026.xml";
    {
        Faktura f;
        FillExportableBenchInvoice(f, int(state.range(0)));
        f.SaveToFile(invoice.c_str());
    }
    for (auto _ : state) {
        Faktura f;
        f.LoadFromFile(invoice.c_str());
        KsefDocument document;
        if (!document.Export(f, path.c_str())) {
            state.SkipWithError(document.problems.front().c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KsefFromArchiveFile)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

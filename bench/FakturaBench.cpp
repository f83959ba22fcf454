/*
 * Times two jobs at 10 and 1000 lines: recalculating an invoice held in memory, and loading one
 * from disk and describing it. Both fill their invoice before the timed loop, and the second
 * passes it through a file in its own temporary directory.
 */
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchInvoices.h"

namespace {

void BM_FakturaCalculate(benchmark::State& state) {
    Faktura f;
    FillBenchInvoice(f, 12, int(state.range(0)));
    for (auto _ : state) {
        f.Calculate(true);
        benchmark::DoNotOptimize(f.totals.gross.Hundredths());
    }
    // Counts invoice lines, not calls, so the rates for 10 and 1000 lines compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FakturaCalculate)->Arg(1000)->Arg(10);

// What the archive does for every file: load it, then describe it (which recalculates).
void BM_FakturaLoadAndDescribe(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "kalmeno-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = dir + "/fvat_00012_2004.fvt";
    {
        Faktura f;
        FillBenchInvoice(f, 12, int(state.range(0)));
        f.SaveToFile(path.c_str());
    }
    for (auto _ : state) {
        Faktura f;
        f.LoadFromFile(path.c_str());
        benchmark::DoNotOptimize(f.GetDescription().length);
    }
    // The size has to be read before the directory is removed.
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FakturaLoadAndDescribe)->Arg(10)->Arg(1000);

} // namespace

BENCHMARK_MAIN();

// The backup of a data folder of a busy year: 20,000 invoices (two to six lines each) and the
// stores, read with a warm page cache:
//  - KopiaZapasowa: the whole folder read, listed with each file's SHA-256, packed as .tar.gz
//    and written with the atomic save (synced);
//  - Przywrocenie: that copy checked whole and restored into a new folder (synced).
// Held to two processors: taskset -c 0,1 bench/KopiaBench
#include "kopia/KopiaZapasowa.h"
#include "tests/zestawienie/GeneratedArchive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int InvoiceCount = 20000;

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string made =
            (std::filesystem::temp_directory_path() / "kalmeno-kopia-bench").string();
        const std::string archive = made + "/.kalmeno/archiwum";
        std::filesystem::create_directories(archive);
        const std::string scratch = made + "/scratch.fvt";
        for (int i = 0; i < InvoiceCount; ++i) {
            auto invoice = GeneratedInvoice(i, 3);
            KLString name(invoice->number);
            name.MakeFileName();
            const std::string file = archive + "/fvat_" + name.data + ".fvt";
            if (std::filesystem::exists(file))
                continue;
            if (!invoice->SaveToFile(scratch.c_str()))
                std::abort();
            std::filesystem::rename(scratch, file);
        }
        return made;
    }();
    return folder;
}

void KopiaZapasowa(benchmark::State& state) {
    const std::string data = Folder() + "/.kalmeno";
    const std::string out = Folder() + "/kopia.tar.gz";
    kopia::Wynik wynik;
    for (auto _ : state) {
        std::string problem;
        if (!kopia::Zapisz(data, out, wynik, problem))
            state.SkipWithError(problem.c_str());
    }
    state.counters["files"] = wynik.pliki;
    state.counters["MB"] = double(wynik.bajty) / 1e6;
    state.counters["copy_MB"] = double(std::filesystem::file_size(out)) / 1e6;
}

void Przywrocenie(benchmark::State& state) {
    const std::string copy = Folder() + "/kopia.tar.gz";
    kopia::Wynik wynik;
    std::string problem;
    if (!std::filesystem::exists(copy) &&
        !kopia::Zapisz(Folder() + "/.kalmeno", copy, wynik, problem))
        state.SkipWithError(problem.c_str());
    int round = 0;
    for (auto _ : state) {
        const std::string target = Folder() + "/restored-" + std::to_string(round++);
        if (!kopia::Przywroc(copy, target, wynik, problem))
            state.SkipWithError(problem.c_str());
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
    }
    state.counters["files"] = wynik.pliki;
}

BENCHMARK(KopiaZapasowa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Przywrocenie)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

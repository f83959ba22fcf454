// The archive search: every invoice file of the directory is read, parsed and searched, as the
// archive window does at every search, over 20,000 invoices written to a temporary directory.
#include <dirent.h>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchInvoices.h"

namespace {

constexpr int InvoiceCount = 20000;

class Archive {
public:
    Archive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalmeno-archiwum-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        dir = pattern;
        for (int i = 1; i <= InvoiceCount; ++i) {
            Faktura f;
            FillBenchInvoice(f, i, 3 + i % 10);
            const KLString name = f.GetFileName(); // ".kalmeno/archiwum/fvat_....fvt"
            const std::string file =
                dir + "/" + std::filesystem::path(name.data).filename().string();
            if (!f.SaveToFile(file.c_str())) {
                dir.clear();
                return;
            }
        }
    }
    ~Archive() {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // The files in directory order, loaded one by one; returns how many matched.
    int Search(const KLString& text, bool describe) const {
        int found = 0;
        DIR* d = ::opendir(dir.c_str());
        if (!d)
            return -1;
        while (const dirent* entry = ::readdir(d)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = dir + "/" + entry->d_name;
            Faktura f;
            f.LoadFromFile(path.c_str());
            if (f.ContainsString(text)) {
                ++found;
                if (describe)
                    benchmark::DoNotOptimize(f.GetDescription().length);
            }
        }
        ::closedir(d);
        return found;
    }

    std::string dir;
};

const Archive& TheArchive() {
    static const Archive archive;
    return archive;
}

void Search(benchmark::State& state, const char* text, bool describe) {
    const Archive& archive = TheArchive();
    if (archive.dir.empty()) {
        state.SkipWithError("could not write the archive");
        return;
    }
    const KLString what(text);
    int found = 0;
    for (auto _ : state)
        found = archive.Search(what, describe);
    state.counters["found"] = found;
    state.counters["invoices"] = InvoiceCount;
}

// A text in no invoice: every field of every invoice is searched.
void BM_ArchiwumContainsStringMiss(benchmark::State& state) {
    Search(state, "nieistniejący", false);
}
BENCHMARK(BM_ArchiwumContainsStringMiss)->Unit(benchmark::kMillisecond)->Iterations(5);

// A buyer text on 11 invoices of every 500 ("Hurtownia nr 42", "... 420" to "... 429"),
// each found one described as the list shows it.
void BM_ArchiwumContainsStringHit(benchmark::State& state) {
    Search(state, "Hurtownia nr 42", true);
}
BENCHMARK(BM_ArchiwumContainsStringHit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

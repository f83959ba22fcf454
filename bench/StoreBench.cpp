// The stores at the sizes a long-used program reaches: saving and loading goods, contractors
// and postal codes, removing entries, and finding each entry's slot in turn. Each figure is
// for the whole store, so a step whose cost grows faster than the store shows as a time per
// entry that rises with the size.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "data/DataBase.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"

namespace {

constexpr unsigned kGoodsMagic = Tag("DB_T");

class BenchDirectory {
public:
    BenchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalmeno-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~BenchDirectory() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const char* name) const { return path + "/" + name; }
    std::string path;
};

std::string Numbered(const char* prefix, int i) {
    return std::string(prefix) + " " + std::to_string(i);
}

void FillGoods(DataBase& store, int n) {
    store.prototype = new Towar();
    for (int i = 0; i < n; ++i) {
        auto* goods = new Towar();
        goods->name = Numbered("Papier ksero A4 80 g/m² ryza 500 arkuszy", i).c_str();
        goods->price = Waluta(12.5 + i % 100);
        goods->unit = "szt.";
        goods->vatRateText = i % 3 ? "22" : "7";
        store.Add(goods);
    }
}

void FillContractors(DataBase& store, int n) {
    store.prototype = new Osoba();
    for (int i = 0; i < n; ++i) {
        auto* buyer = new Osoba();
        buyer->name = Numbered("Przedsiębiorstwo Handlowo-Usługowe Kowalski", i).c_str();
        buyer->address = "ul. Długa 5 m. 12";
        buyer->postalCode = "30-001";
        buyer->town = "Kraków";
        buyer->idNumber = "677-00-11-222";
        buyer->bank = "PKO BP S.A. O/Kraków";
        buyer->accountNumber = "12 1020 2892 0000 5202 0012 3456";
        store.Add(buyer);
    }
}

void BM_StoreSaveGoods(benchmark::State& state) {
    BenchDirectory dir;
    DataBase store;
    FillGoods(store, int(state.range(0)));
    const std::string path = dir.File("towary.dat");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SaveToFile(path.c_str(), kGoodsMagic, 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_StoreSaveGoods)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_StoreLoadGoods(benchmark::State& state) {
    BenchDirectory dir;
    const std::string path = dir.File("towary.dat");
    {
        DataBase store;
        FillGoods(store, int(state.range(0)));
        store.SaveToFile(path.c_str(), kGoodsMagic, 1);
    }
    for (auto _ : state) {
        DataBase store;
        store.prototype = new Towar();
        store.LoadFromFile(path.c_str(), kGoodsMagic);
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreLoadGoods)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StoreLoadContractors(benchmark::State& state) {
    BenchDirectory dir;
    const std::string path = dir.File("kontrahenci.dat");
    {
        DataBase store;
        FillContractors(store, int(state.range(0)));
        store.SaveToFile(path.c_str(), Tag("DB_K"), 1);
    }
    for (auto _ : state) {
        DataBase store;
        store.prototype = new Osoba();
        store.LoadFromFile(path.c_str(), Tag("DB_K"));
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreLoadContractors)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StoreSaveContractors(benchmark::State& state) {
    BenchDirectory dir;
    DataBase store;
    FillContractors(store, int(state.range(0)));
    const std::string path = dir.File("kontrahenci.dat");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SaveToFile(path.c_str(), Tag("DB_K"), 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreSaveContractors)->Arg(100000)->Unit(benchmark::kMillisecond);

// Filling a store entry by entry, as loading does: the growth of the entry array.
void BM_StoreAdd(benchmark::State& state) {
    for (auto _ : state) {
        DataBase store;
        for (int i = 0; i < state.range(0); ++i)
            store.Add(new KodPocztowy());
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreAdd)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Removing every tenth entry (each removal looks the entry up from slot 0, as specified,
// and moves it into the removed-entries store).
void BM_StoreRemove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        DataBase removed;
        DataBase store;
        store.link = &removed;
        for (int i = 0; i < state.range(0); ++i)
            store.Add(new KodPocztowy());
        DatabaseEntry* victims[100];
        for (int i = 0; i < 100; ++i)
            victims[i] = store.entries[int(state.range(0) / 100 * i)];
        state.ResumeTiming();
        for (DatabaseEntry* victim : victims)
            store.Remove(victim);
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StoreRemove)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The slot of each of 1000 entries spread over the store, as a browser does for the lines it
// shows.
void BM_StoreGetIndex(benchmark::State& state) {
    DataBase store;
    for (int i = 0; i < state.range(0); ++i)
        store.Add(new KodPocztowy());
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += store.GetIndex(store.entries[int(state.range(0) / 1000 * i)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StoreGetIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

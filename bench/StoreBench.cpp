// The stores at the sizes a long-used program reaches: saving and loading goods, contractors
// and postal codes, removing entries, finding each entry's slot in turn, and the goods of a
// saved invoice going into the goods store. Each figure is for the whole store, so a step
// whose cost grows faster than the store shows as a time per entry that rises with the size.
// The loads also count the heap blocks they make per record (counter allocs_per_record).

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "data/DataBase.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/StoreOperations.h"
#include "data/Towar.h"

// Every heap block this program makes is counted, so a benchmark can tell how many a step
// makes (the replaced forms are the ones the program's code uses).
namespace {
std::atomic<long long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// The blocks come from malloc above, whatever form of new made them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
#pragma GCC diagnostic pop

namespace {

// The heap blocks one load of the store file makes per record it holds (the store's own
// array and the loader's buffer included).
double AllocationsPerRecord(const std::string& path, unsigned magic, DatabaseEntry* prototype,
                            long long records) {
    DataBase store;
    store.prototype = prototype;
    const long long before = allocations.load();
    store.LoadFromFile(path.c_str(), magic);
    return double(allocations.load() - before) / double(records);
}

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
    const int usual = DataBase::loadPartRecords;
    if (state.range(1) == 0)
        DataBase::loadPartRecords = 1 << 30;
    for (auto _ : state) {
        DataBase store;
        store.prototype = new Towar();
        store.LoadFromFile(path.c_str(), kGoodsMagic);
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs_per_record"] =
        AllocationsPerRecord(path, kGoodsMagic, new Towar(), state.range(0));
    DataBase::loadPartRecords = usual;
}
// Arg 1: 1 as the program loads (large stores in parts side by side), 0 record by record.
BENCHMARK(BM_StoreLoadGoods)
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_StoreLoadContractors(benchmark::State& state) {
    BenchDirectory dir;
    const std::string path = dir.File("kontrahenci.dat");
    {
        DataBase store;
        FillContractors(store, int(state.range(0)));
        store.SaveToFile(path.c_str(), Tag("DB_K"), 1);
    }
    const int usual = DataBase::loadPartRecords;
    if (state.range(1) == 0)
        DataBase::loadPartRecords = 1 << 30;
    for (auto _ : state) {
        DataBase store;
        store.prototype = new Osoba();
        store.LoadFromFile(path.c_str(), Tag("DB_K"));
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs_per_record"] =
        AllocationsPerRecord(path, Tag("DB_K"), new Osoba(), state.range(0));
    DataBase::loadPartRecords = usual;
}
BENCHMARK(BM_StoreLoadContractors)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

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

void BM_StoreLoadPostalCodes(benchmark::State& state) {
    BenchDirectory dir;
    const std::string path = dir.File("kodypocztowe.dat");
    {
        DataBase store;
        for (int i = 0; i < state.range(0); ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "%02d-%03d", i / 1000 % 100, i % 1000);
            store.Add(new KodPocztowy(code, Numbered("Miasto", i % 900).c_str()));
        }
        store.SaveToFile(path.c_str(), Tag("DB_P"), 1);
    }
    for (auto _ : state) {
        DataBase store;
        store.prototype = new KodPocztowy();
        store.LoadFromFile(path.c_str(), Tag("DB_P"));
        benchmark::DoNotOptimize(store.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs_per_record"] =
        AllocationsPerRecord(path, Tag("DB_P"), new KodPocztowy(), state.range(0));
}
BENCHMARK(BM_StoreLoadPostalCodes)->Arg(10000)->Unit(benchmark::kMillisecond);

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

// Removing 100 entries spread over the store, each moved into the removed-entries store.
// The stores are made and destroyed while the clock stands.
void BM_StoreRemove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto removed = std::make_unique<DataBase>();
        auto store = std::make_unique<DataBase>();
        store->link = removed.get();
        for (int i = 0; i < state.range(0); ++i)
            store->Add(new KodPocztowy());
        DatabaseEntry* victims[100];
        for (int i = 0; i < 100; ++i)
            victims[i] = store->entries[int(state.range(0) / 100 * i)];
        state.ResumeTiming();
        for (DatabaseEntry* victim : victims)
            store->Remove(victim);
        benchmark::DoNotOptimize(store->count);
        state.PauseTiming();
        store.reset();
        removed.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
// A fixed number of rounds: each makes its store anew while the clock stands, which costs
// far more than the removals timed.
BENCHMARK(BM_StoreRemove)->Arg(100000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMicrosecond);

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

// Saving an invoice of 1000 lines hands each line's goods to the goods store, which adds
// those it does not hold by name yet: half of them are there already, half are new. Arg 1
// is 1 for the whole invoice at once, as the invoice window does, 0 for line by line.
void BM_StoreGoodsOfInvoice(benchmark::State& state) {
    const int lines = 1000;
    std::vector<Towar> invoiceGoods(lines);
    std::vector<const Towar*> all;
    for (int i = 0; i < lines; ++i) {
        invoiceGoods[i].name = (i % 2 ? Numbered("Papier ksero A4 80 g/m² ryza 500 arkuszy",
                                                 int(state.range(0)) - 1 - i)
                                      : Numbered("Nowa pozycja faktury", i))
                                   .c_str();
        invoiceGoods[i].unit = "szt.";
        invoiceGoods[i].vatRateText = "22";
        all.push_back(&invoiceGoods[i]);
    }
    const bool atOnce = state.range(1) != 0;
    long long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<DataBase>();
        FillGoods(*store, int(state.range(0)));
        state.ResumeTiming();
        if (atOnce) {
            DodajTowaryDoBazy(*store, all);
        } else {
            for (const Towar& goods : invoiceGoods)
                DodajTowarDoBazy(*store, goods);
        }
        state.PauseTiming();
        added = store->count - state.range(0);
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["added"] = double(added);
}
BENCHMARK(BM_StoreGoodsOfInvoice)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

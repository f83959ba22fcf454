/*
 * Times the Waluta type with Google Benchmark: parsing, arithmetic, rounding a double and two
 * conversions to text. Inputs are built before the timed loops, and results go through
 * DoNotOptimize, since the compiler could otherwise drop the work.
 */
#include <benchmark/benchmark.h>

#include "invoice/Waluta.h"

namespace {

void BM_WalutaParse(benchmark::State& state) {
    const KLString texts[] = {KLString("12,50"), KLString("1 234,567"), KLString("-0,05"),
                              KLString("22"),    KLString("zw"),        KLString("21474836,47")};
    for (auto _ : state)
        for (const KLString& text : texts)
            benchmark::DoNotOptimize(Waluta(text).Hundredths());
    // Six is the number of entries in texts and has to follow it, so that the rate is per parsed
    // text.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_WalutaParse);

void BM_WalutaOperators(benchmark::State& state) {
    Waluta a(KLString("10,99"));
    const Waluta b(KLString("15"));
    const Waluta hundred(100);
    for (auto _ : state) {
        // Makes the compiler treat a as possibly changed, so the expression cannot be computed
        // once ahead of the loop.
        benchmark::DoNotOptimize(a);
        const Waluta r = (a * b / hundred + a - b) / hundred;
        benchmark::DoNotOptimize(r.Hundredths());
    }
    // Five operators per pass: *, /, +, - and / again.
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_WalutaOperators);

// Rounding a double that ends in about half a grosz takes the exact decimal path.
void BM_WalutaRoundHalf(benchmark::State& state) {
    // 2.675 has no exact binary form; the stored double lies just below it.
    double value = 2.675;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(Waluta(value).Hundredths());
    }
}
BENCHMARK(BM_WalutaRoundHalf);

void BM_WalutaToString(benchmark::State& state) {
    const Waluta a(KLString("1234,56"));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ToString(false).length);
}
BENCHMARK(BM_WalutaToString);

void BM_WalutaToText(benchmark::State& state) {
    const Waluta a(KLString("1234567,89"));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ToText().length);
}
BENCHMARK(BM_WalutaToText);

} // namespace

BENCHMARK_MAIN();

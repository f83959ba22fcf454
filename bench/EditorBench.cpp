// The invoice editor with the largest invoice, 1000 lines, in the real application object.
//
// Measured, each until the form's new drawing has been replayed on the toolkit thread
// (BView::WaitForReplay) and everything is idle (harness::WaitIdle, which also waits for the
// X server):
//  - a committed change in a row field (Enter after typing), on a 1000-line and a 1-line
//    invoice: the whole invoice is recalculated and the form redrawn either way;
//  - adding the 1000th line ("Nowy towar/usługa (pusty)") and removing line 1 of 1000;
//  - opening a 1000-line invoice from its archive file until its window is shown and its
//    form drawn, with the heap the open window holds (and the RSS growth of the first
//    opening in the process) as counters;
//  - one keystroke in a row field (the form is not redrawn for it: only until idle).
//
// Run under an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/EditorBench

#include "tests/harness/Harness.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "editor/TowarRecordView.h"
#include "invoice/Faktura.h"
#include "platform/BMessenger.h"
#include "platform/BTextControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the process has allocated and not freed: unlike the RSS, not hidden by memory that
// earlier windows freed and this one reused.
double HeapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The change made by `change` until the form has shown its new drawing and all is idle.
template <typename Change> void UntilFormReplayed(FakturaView* form, Change change) {
    const uint64 before = form->ReplayCount();
    change();
    form->WaitForReplay(before);
    harness::WaitIdle();
}

// An archived invoice of `lines` lines in three VAT rates.
std::string WriteInvoice(int lines) {
    Faktura f;
    f.number = KLString(("B" + std::to_string(lines) + "/2024").c_str());
    f.placeOfIssue = "Kraków";
    f.issueDate = "05.03.2024";
    f.saleDate = "05.03.2024";
    f.paymentMethod = "Gotówka";
    f.seller.name = "Sprzedawca";
    f.buyer.name = "Nabywca";
    const char* rates[] = {"22", "7", "zw"};
    for (int i = 0; i < lines; ++i) {
        auto* line = new Sprzedaz();
        line->name = KLString(("Towar " + std::to_string(i + 1)).c_str());
        line->price = Waluta(12, 50);
        line->unit = "szt.";
        line->vatRateText = rates[i % 3];
        line->quantity = Waluta(1 + i % 7);
        f.lines[i] = line;
    }
    f.lineCount = lines;
    f.SaveToFile(f.GetFileName().data);
    return f.GetFileName().data;
}

// The program in a scratch working directory, started once for the whole run.
KalmenoApp* Program() {
    static KalmenoApp* app = nullptr;
    if (app == nullptr) {
        char name[] = "/tmp/kalmeno-bench-XXXXXX";
        if (mkdtemp(name) == nullptr || chdir(name) != 0)
            std::abort();
        app = static_cast<KalmenoApp*>(harness::StartApplication([] { return new KalmenoApp(); }));
        harness::WaitIdle();
    }
    return app;
}

FakturaWnd* NewestInvoiceWindow() {
    FakturaWnd* found = nullptr;
    for (BWindow* window : harness::Windows())
        if (auto* invoice = dynamic_cast<FakturaWnd*>(window))
            found = invoice;
    return found;
}

// An archived invoice of that many lines, opened and unlocked.
FakturaWnd* OpenInvoice(int lines) {
    KalmenoApp* app = Program();
    const std::string path = WriteInvoice(lines);
    app->ShowNewWindow(path.c_str());
    harness::WaitIdle();
    FakturaWnd* window = NewestInvoiceWindow();
    BMessenger(window).PostMessage(MSG_UNLOCK);
    harness::WaitIdle();
    return window;
}

void CloseInvoiceWindows() {
    for (BWindow* window : harness::Windows())
        if (auto* invoice = dynamic_cast<FakturaWnd*>(window))
            BMessenger(invoice).PostMessage(MSG_CLOSE_WINDOW);
    harness::WaitIdle();
}

void BM_CommitRowField(benchmark::State& state) {
    FakturaWnd* window = OpenInvoice(int(state.range(0)));
    BTextControl* quantity = window->form->rows[0]->ilosc;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Typed, not yet committed: alternately one more and one fewer digit.
        if (++round % 2)
            harness::Type(quantity, "1");
        else
            harness::PressKey(window, harness::key::BackSpace);
        harness::WaitIdle();
        state.ResumeTiming();
        UntilFormReplayed(window->form, [&] { harness::Enter(window); });
    }
    CloseInvoiceWindows();
}
BENCHMARK(BM_CommitRowField)
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(40);

// The form's own share of a commit: the recalculation message a committed row field sends,
// without the key event that commits it.
void BM_RecalculateMessage(benchmark::State& state) {
    FakturaWnd* window = OpenInvoice(int(state.range(0)));
    BMessenger messenger(window);
    for (auto _ : state)
        UntilFormReplayed(window->form, [&] { messenger.PostMessage(MSG_RECALCULATE); });
    CloseInvoiceWindows();
}
BENCHMARK(BM_RecalculateMessage)
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(40);

void BM_AddThousandthLine(benchmark::State& state) {
    FakturaWnd* window = OpenInvoice(999);
    BMessenger messenger(window);
    for (auto _ : state) {
        UntilFormReplayed(window->form, [&] { messenger.PostMessage(MSG_ADD_EMPTY_LINE); });
        state.PauseTiming();
        if (window->form->invoice.lineCount != 1000)
            state.SkipWithError("the 1000th line was not added");
        messenger.PostMessage(RemoveLineCode(999));
        harness::WaitIdle();
        state.ResumeTiming();
    }
    CloseInvoiceWindows();
}
BENCHMARK(BM_AddThousandthLine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(40);

void BM_RemoveFirstOfThousandLines(benchmark::State& state) {
    FakturaWnd* window = OpenInvoice(1000);
    BMessenger messenger(window);
    for (auto _ : state) {
        UntilFormReplayed(window->form, [&] { messenger.PostMessage(RemoveLineCode(0)); });
        state.PauseTiming();
        if (window->form->invoice.lineCount != 999)
            state.SkipWithError("line 1 was not removed");
        messenger.PostMessage(MSG_ADD_EMPTY_LINE);
        harness::WaitIdle();
        state.ResumeTiming();
    }
    CloseInvoiceWindows();
}
BENCHMARK(BM_RemoveFirstOfThousandLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(40);

void BM_OpenThousandLineInvoice(benchmark::State& state) {
    KalmenoApp* app = Program();
    const std::string path = WriteInvoice(1000);
    // Freed memory is reused by later openings: the RSS growth of the first one in the
    // process tells the window's footprint (run this benchmark alone or first for it); the
    // heap the open window holds is told by every opening.
    static double firstGrowth = -1;
    double heap = 0;
    for (auto _ : state) {
        const double residentBefore = ResidentMegabytes();
        const double heapBefore = HeapInUseMegabytes();
        app->ShowNewWindow(path.c_str());
        FakturaWnd* window = NewestInvoiceWindow();
        if (window == nullptr) {
            state.SkipWithError("no invoice window opened");
            break;
        }
        window->form->WaitForReplay(0);
        harness::WaitIdle();
        state.PauseTiming();
        heap = std::max(heap, HeapInUseMegabytes() - heapBefore);
        if (firstGrowth < 0)
            firstGrowth = ResidentMegabytes() - residentBefore;
        CloseInvoiceWindows();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = heap;
    state.counters["first_rss_MB"] = firstGrowth;
}
BENCHMARK(BM_OpenThousandLineInvoice)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(4);

void BM_KeystrokeInRowField(benchmark::State& state) {
    FakturaWnd* window = OpenInvoice(int(state.range(0)));
    BTextControl* name = window->form->rows[0]->nazwa;
    harness::Type(name, "");
    harness::WaitIdle();
    int round = 0;
    for (auto _ : state) {
        if (++round % 2)
            harness::TypeKeys(window, "a");
        else
            harness::PressKey(window, harness::key::BackSpace);
        harness::WaitIdle();
    }
    CloseInvoiceWindows();
}
BENCHMARK(BM_KeystrokeInRowField)
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(100);

} // namespace

// A closed invoice window gives its memory back to the system: the resident memory after
// opening and closing a 1000-line invoice, once and 200 times, against the level before the
// first opening (goal: within 1 MB). Run it alone, first in its process, for the level before:
//   bench/EditorBench --benchmark_filter=GivesMemoryBack
void BM_OpenCloseThousandLineInvoiceGivesMemoryBack(benchmark::State& state) {
    KalmenoApp* app = Program();
    const std::string path = WriteInvoice(1000);
    constexpr int Cycles = 200;
    double before = 0, afterFirst = 0, afterAll = 0, highest = 0, heapFirst = 0, heapAll = 0;
    for (auto _ : state) {
        harness::WaitIdle();
        before = ResidentMegabytes();
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            app->ShowNewWindow(path.c_str());
            FakturaWnd* window = NewestInvoiceWindow();
            if (window == nullptr) {
                state.SkipWithError("no invoice window opened");
                return;
            }
            window->form->WaitForReplay(0);
            harness::WaitIdle();
            highest = std::max(highest, ResidentMegabytes());
            CloseInvoiceWindows();
            if (cycle == 0) {
                afterFirst = ResidentMegabytes();
                heapFirst = HeapInUseMegabytes();
            }
        }
        afterAll = ResidentMegabytes();
        heapAll = HeapInUseMegabytes();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["open_rss_MB"] = highest;
    state.counters["first_close_delta_MB"] = afterFirst - before;
    state.counters["after_200_delta_MB"] = afterAll - before;
    // The heap in use from the first closing to the last: what the cycles kept allocated.
    state.counters["heap_kept_kB"] = 1024 * (heapAll - heapFirst);
}
BENCHMARK(BM_OpenCloseThousandLineInvoiceGivesMemoryBack)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK_MAIN();

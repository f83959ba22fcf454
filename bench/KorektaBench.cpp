// The correction of the largest invoice, 1000 lines, in the real application object.
//
// Measured, each until the correction form's new drawing has been replayed on the toolkit
// thread (BView::WaitForReplay) and everything is idle (harness::WaitIdle):
//  - opening the correction ("Korekta…" of the archived invoice's window): the original and
//    the archive's earlier corrections read, the number taken and written, the window with
//    its 1000 lines before and 1000 rows after built, shown and drawn;
//  - a committed change in a row field after the correction (Enter after typing): both sides
//    and the differences recomputed and the form redrawn.
//
// Run under an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/KorektaBench

#include "tests/harness/Harness.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "editor/FakturaWnd.h"
#include "editor/KorektaView.h"
#include "editor/KorektaWnd.h"
#include "editor/TowarRecordView.h"
#include "invoice/Faktura.h"
#include "platform/BMessenger.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// An archived invoice of `lines` lines in three VAT rates.
std::string WriteInvoice(int lines) {
    Faktura f;
    f.number = KLString(("K" + std::to_string(lines) + "/2026").c_str());
    f.placeOfIssue = "Kraków";
    f.issueDate = "05.01.2026";
    f.saleDate = "05.01.2026";
    f.seller.name = "Sprzedawca";
    f.buyer.name = "Nabywca";
    const char* rates[] = {"23", "8", "zw"};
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

template <typename W> W* Newest() {
    W* found = nullptr;
    for (BWindow* window : harness::Windows())
        if (auto* w = dynamic_cast<W*>(window))
            found = w;
    return found;
}

template <typename W> void CloseAll() {
    for (BWindow* window : harness::Windows())
        if (dynamic_cast<W*>(window))
            BMessenger(window).PostMessage(MSG_CLOSE_WINDOW);
    harness::WaitIdle();
}

// The archived invoice's window, from which corrections are opened.
FakturaWnd* InvoiceWindow(int lines) {
    KalmenoApp* app = Program();
    const std::string path = WriteInvoice(lines);
    app->ShowNewWindow(path.c_str());
    harness::WaitIdle();
    return Newest<FakturaWnd>();
}

KorektaWnd* OpenCorrection(FakturaWnd* invoice) {
    BMessenger(invoice).PostMessage(MSG_KOREKTA);
    KorektaWnd* window = nullptr;
    // The window is made by the invoice window's thread: it is there once that one is idle.
    harness::WaitIdle();
    window = Newest<KorektaWnd>();
    return window;
}

void BM_OpenCorrectionOfThousandLines(benchmark::State& state) {
    FakturaWnd* invoice = InvoiceWindow(1000);
    for (auto _ : state) {
        KorektaWnd* window = OpenCorrection(invoice);
        if (window == nullptr) {
            state.SkipWithError("no correction window opened");
            break;
        }
        window->form->WaitForReplay(0);
        harness::WaitIdle();
        state.PauseTiming();
        CloseAll<KorektaWnd>();
        state.ResumeTiming();
    }
    CloseAll<FakturaWnd>();
}
BENCHMARK(BM_OpenCorrectionOfThousandLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(4);

void BM_CommitRowFieldOfThousandLineCorrection(benchmark::State& state) {
    FakturaWnd* invoice = InvoiceWindow(1000);
    KorektaWnd* window = OpenCorrection(invoice);
    if (window == nullptr) {
        state.SkipWithError("no correction window opened");
        return;
    }
    // The rows after the correction stand under the 1000 lines before it: scrolled to, as
    // the user scrolls.
    auto* bar = window->form->scrollView->ScrollBar(B_VERTICAL);
    harness::DragScrollBar(bar, harness::Frame(window->form->rows[0]).top - 100);
    harness::WaitIdle();
    BTextControl* quantity = window->form->rows[0]->ilosc;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++round % 2)
            harness::Type(quantity, "1");
        else
            harness::PressKey(window, harness::key::BackSpace);
        harness::WaitIdle();
        state.ResumeTiming();
        const uint64 before = window->form->ReplayCount();
        harness::Enter(window);
        window->form->WaitForReplay(before);
        harness::WaitIdle();
    }
    CloseAll<KorektaWnd>();
    CloseAll<FakturaWnd>();
}
BENCHMARK(BM_CommitRowFieldOfThousandLineCorrection)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Iterations(40);

} // namespace

BENCHMARK_MAIN();

// The store browser over a goods store of 100,000 entries, in the real program: opening it
// (first fill, sorted, shown, idle), one keystroke in its search field (filtered, shown, the
// selection kept and scrolled to), and "Do faktury >>" into an invoice of 999 lines until the
// 1000th shows. Each figure is the wall time from the user's action until every window thread
// and the toolkit thread are idle (harness::WaitIdle), for "Do faktury >>" also until the
// form's new drawing is on screen (BView::WaitForReplay), reported as the median of the rounds.
//
// A keystroke is measured for a phrase that keeps every entry ("Towar") and for one that keeps
// ten ("kpl", the unit of ten entries), both ways: typing its last letter (the list narrows)
// and deleting it again (the list widens).
//
// Run under an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/DataBaseWindowBench

#include "tests/harness/Harness.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/Towar.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "platform/BWindow.h"
#include "platform/DrawRecording.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kGoods = 100000;
constexpr int kRareGoods = 10; // unit "kpl."
using Clock = std::chrono::steady_clock;
using Guard = std::lock_guard<std::recursive_mutex>;

// The program in a directory of its own, its goods store filled in memory (files are the data
// layer's benchmarks). The store is emptied before the program ends, so its last save is quick.
struct Program {
    std::string directory;
    KalmenoApp* app = nullptr;

    Program() {
        char name[] = "/tmp/kalmeno-bench-XXXXXX";
        directory = mkdtemp(name);
        std::filesystem::current_path(directory);
        app = static_cast<KalmenoApp*>(harness::StartApplication([] { return new KalmenoApp(); }));
        harness::WaitIdle();
        std::mt19937 random(11);
        Guard guard(app->dataLock);
        for (int i = 0; i < kGoods; ++i) {
            auto* goods = new Towar();
            char text[32];
            std::snprintf(text, sizeof text, "Towar %06u", unsigned(random() % 1000000));
            goods->name = text;
            goods->price = Waluta(int(random() % 1000), int(random() % 100));
            goods->unit = i % (kGoods / kRareGoods) == 0 ? "kpl." : "szt.";
            goods->vatRateText = "22";
            app->towary.Add(goods);
        }
    }

    ~Program() {
        harness::CloseAllWindows();
        {
            Guard guard(app->dataLock);
            for (int i = 0; i < app->towary.count; ++i)
                delete app->towary.entries[i];
            app->towary.count = 0;
        }
        harness::StopApplication();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(directory);
    }

    BWindow* Launcher() const { return harness::FindWindow("Kalmeno 0.6.1"); }
    BWindow* Browser() const { return harness::FindWindow("Towary/Usługi"); }
};

Program& TheProgram() {
    static Program program;
    return program;
}

double Milliseconds(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void ReportMedian(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["max_ms"] = samples.back();
}

// Deletes the field's text key by key, then types the phrase; untimed.
void Retype(BWindow* browser, BTextControl* field, const std::string& phrase) {
    harness::Click(field);
    harness::PressKey(browser, harness::key::End);
    for (size_t i = harness::Text(field).size(); i > 0; --i)
        harness::PressKey(browser, harness::key::BackSpace);
    harness::TypeKeys(browser, phrase);
    harness::WaitIdle();
}

void BM_OpenBrowser(benchmark::State& state) {
    Program& program = TheProgram();
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        harness::Click(harness::FindView(program.Launcher(), "towary"));
        harness::WaitIdle();
        const double ms = Milliseconds(start);
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);

        BWindow* browser = program.Browser();
        BListView* list = browser ? harness::Find<BListView>(browser, "lista") : nullptr;
        if (list == nullptr || harness::ListTexts(list).size() != size_t(kGoods)) {
            state.SkipWithError("the browser does not list every entry");
            break;
        }
        harness::CloseBox(browser);
        harness::WaitIdle();
    }
    ReportMedian(state, samples);
    state.counters["entries"] = kGoods;
}
BENCHMARK(BM_OpenBrowser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// Arguments: the phrase (0: "Towar", keeps all; 1: "kpl", keeps ten), then 0 for typing its
// last letter, 1 for deleting it.
void BM_SearchKeystroke(benchmark::State& state) {
    Program& program = TheProgram();
    const std::string phrase = state.range(0) == 0 ? "Towar" : "kpl";
    const bool deleting = state.range(1) == 1;
    const size_t kept = state.range(0) == 0 ? size_t(kGoods) : size_t(kRareGoods);
    harness::Click(harness::FindView(program.Launcher(), "towary"));
    harness::WaitIdle();
    BWindow* browser = program.Browser();
    auto* field = harness::Find<BTextControl>(browser, "Szukaj");
    auto* list = harness::Find<BListView>(browser, "lista");
    Retype(browser, field, phrase);
    // A row that every phrase keeps stays selected: one of the ten, far down the list.
    harness::ClickListRow(list, int32(kept) - 1);
    harness::WaitIdle();
    const std::string selected = harness::ListTexts(list)[size_t(harness::Selection(list))];
    const std::string shorter = phrase.substr(0, phrase.size() - 1);
    if (deleting)
        Retype(browser, field, phrase);
    else
        Retype(browser, field, shorter);

    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (deleting)
            harness::PressKey(browser, harness::key::BackSpace);
        else
            harness::TypeKeys(browser, phrase.substr(phrase.size() - 1));
        harness::WaitIdle();
        const double ms = Milliseconds(start);
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);

        // Untimed: the list as the user must see it, then back to where the round started.
        const std::vector<std::string> shown = harness::ListTexts(list);
        const int32 row = harness::Selection(list);
        if ((!deleting && shown.size() != kept) || row < 0 || shown[size_t(row)] != selected) {
            state.SkipWithError("the list or its selection is not what the phrase keeps");
            break;
        }
        if (deleting)
            harness::TypeKeys(browser, phrase.substr(phrase.size() - 1));
        else
            harness::PressKey(browser, harness::key::BackSpace);
        harness::WaitIdle();
    }
    ReportMedian(state, samples);
    state.counters["shown"] = double(harness::ListTexts(list).size());
    harness::CloseBox(browser);
    harness::WaitIdle();
}
BENCHMARK(BM_SearchKeystroke)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"phrase_kpl", "deleting"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(41);

// What a view's shown recording holds, as one text: two recordings are the same drawing when
// their texts are equal.
std::string Fingerprint(const DrawRecording& recording) {
    std::string text;
    for (const DrawRecording::Step& step : recording.Steps()) {
        const float numbers[] = {float(step.op), step.a, step.b, step.c, step.d};
        text.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        text.append(recording.Text(step));
    }
    return text;
}

// An invoice of 999 lines; each round hands one more goods entry over and waits until the
// new line shows, then removes it again (untimed). Argument 0: until the toolkit thread has
// replayed a drawing of the form made after the line came (BView::WaitForReplay; the sums
// below the lines move down a row, so that drawing differs from the one before) and ended
// that draw pass, the new line's controls included; 1: until everything is idle.
void BM_DoFaktury(benchmark::State& state) {
    Program& program = TheProgram();
    const bool untilIdle = state.range(0) == 1;
    harness::Click(harness::FindView(program.Launcher(), "nowafaktura"));
    harness::WaitIdle();
    auto* invoice = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura"));
    if (invoice == nullptr) {
        state.SkipWithError("no invoice window");
        return;
    }
    for (int i = 0; i < 999; ++i) {
        BMessage goods(MSG_ADD_GOODS);
        goods.AddInt32("nr", i);
        invoice->PostMessage(&goods);
    }
    harness::Activate(invoice);
    harness::WaitIdle();
    harness::Click(harness::FindView(program.Launcher(), "towary"));
    harness::WaitIdle();
    BWindow* browser = program.Browser();
    harness::ClickListRow(harness::Find<BListView>(browser, "lista"), kGoods / 2);
    harness::WaitIdle();
    FakturaView* form = invoice->form;

    std::vector<double> samples;
    for (auto _ : state) {
        const std::string before = Fingerprint(form->Recording());
        const uint64 replays = form->ReplayCount();
        const Clock::time_point start = Clock::now();
        harness::Click(harness::FindView(browser, "DoFaktury"));
        if (untilIdle)
            harness::WaitIdle();
        else
            form->WaitForReplay(replays, [&] { return Fingerprint(form->Recording()) != before; });
        const double ms = Milliseconds(start);
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);

        harness::WaitIdle();
        if (invoice->form->invoice.lineCount != 1000) {
            state.SkipWithError("the line did not arrive");
            break;
        }
        invoice->PostMessage(RemoveLineCode(999));
        harness::WaitIdle();
    }
    ReportMedian(state, samples);
    state.counters["lines"] = 1000;
    harness::CloseBox(invoice);
    harness::CloseBox(browser);
    harness::WaitIdle();
}
BENCHMARK(BM_DoFaktury)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("until_idle")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(41);

} // namespace

BENCHMARK_MAIN();

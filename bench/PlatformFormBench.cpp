// The invoice form's worst case on the platform layer: a window whose scroll view holds one
// view with 1000 rows of 11 text controls side by side (rows 20 points high).
//
// Measured: building the window with its 11,000 controls and showing it until idle (with the
// RSS growth of the first build as a counter); Invalidate() of the form view until its frame
// is replayed; moving the vertical scroll bar by a step and by a page until the scrolled
// frame is replayed.
//
// Completion, three ways (the name's suffix): "replayed" waits on the view's replay signal
// (BView::WaitForReplay: the toolkit thread has shown the view's recording and ended its draw
// pass, child controls included; it also notes the scroll position shown); "drawn" then runs
// an empty toolkit request, which runs only after that flush of the window has returned;
// "idle" uses harness::WaitIdle(), which also waits for an X round trip, so the X server has
// drawn. Between timed rounds the benchmark waits until idle, untimed.
//
// Also: one keystroke into a field of the form (until idle, and until the field is drawn),
// ScrollTo on the form view from its window's thread, and opening and closing a small dialog
// 1,000 times with the resident memory after the first cycles and at the end.
//
// Run under an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/PlatformFormBench

#include "tests/harness/Harness.h"

#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/BWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 11;
constexpr float kRowHeight = 20;
constexpr float kColumnWidth = 60;
constexpr float kContentHeight = kRows * kRowHeight;
constexpr uint32 kMsgField = 0x666c645f; // "fld_"

// The form: draws a heading and the row rules of the visible part around its controls, as
// the invoice form draws its frame, and reports each replay of that drawing.
class FormView : public BView {
public:
    explicit FormView(BRect frame) : BView(frame, "form", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

    void Draw(BRect update) override {
        SetHighColor(120, 120, 120);
        const int first = std::max(0, int(update.top / kRowHeight));
        const int last = std::min(kRows - 1, int(update.bottom / kRowHeight));
        for (int row = first; row <= last; ++row) {
            const float y = float(row) * kRowHeight + kRowHeight - 1;
            StrokeLine(BPoint(0, y), BPoint(kColumns * kColumnWidth, y));
        }
        SetHighColor(0, 0, 0);
        DrawString("Lp.", BPoint(4, update.top + 12));
    }

    float ShownTop() const { return ReplayedScrollPosition().y; }
};

struct Form {
    BWindow* window = nullptr;
    FormView* view = nullptr;
    BScrollBar* bar = nullptr;
};

Form BuildForm() {
    Form form;
    form.window = new BWindow(BRect(100, 60, 800, 560), "Faktura", B_DOCUMENT_WINDOW, 0);
    BRect frame = form.window->Bounds();
    // Room for the scroll view's border and its vertical bar.
    frame.InsetBy(2, 2);
    frame.right -= B_V_SCROLL_BAR_WIDTH;
    form.view = new FormView(frame);
    char text[32];
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const float left = float(column) * kColumnWidth;
            const float top = float(row) * kRowHeight;
            std::snprintf(text, sizeof text, "%d,%02d", row + 1, column);
            form.view->AddChild(new BTextControl(
                BRect(left + 1, top, left + kColumnWidth - 2, top + kRowHeight - 2), "pole",
                nullptr, text, new BMessage(kMsgField)));
        }
    auto* scroll = new BScrollView("przewijanie", form.view, B_FOLLOW_ALL_SIDES, 0, false, true);
    form.window->AddChild(scroll);
    form.bar = scroll->ScrollBar(B_VERTICAL);
    const float visible = frame.Height() + 1;
    form.bar->SetRange(0, kContentHeight - visible);
    form.bar->SetSteps(kRowHeight, visible - kRowHeight);
    return form;
}

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Starts the application and shows one small window first, so that opening the display and
// loading fonts are not counted as the form's time or memory.
void StartWarm() {
    static bool warm = false;
    harness::StartApplication();
    if (warm)
        return;
    warm = true;
    auto* window = new BWindow(BRect(50, 50, 250, 120), "rozgrzewka", B_TITLED_WINDOW, 0);
    window->AddChild(new BTextControl(BRect(10, 10, 190, 28), "pole", "Pole:", "1", nullptr));
    window->Show();
    harness::WaitIdle();
    harness::CloseAllWindows();
}

void BM_FormBuildAndShow(benchmark::State& state) {
    StartWarm();
    // Freed memory is reused by later builds, so the first build in the process tells the
    // form's footprint; run this benchmark alone or first for a clean figure.
    static double firstGrowth = -1;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        Form form = BuildForm();
        form.window->Show();
        harness::WaitIdle();
        state.PauseTiming();
        if (firstGrowth < 0)
            firstGrowth = ResidentMegabytes() - before;
        harness::CloseAllWindows();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = firstGrowth;
    state.counters["KB_per_control"] = firstGrowth * 1024.0 / (kRows * kColumns);
}
BENCHMARK(BM_FormBuildAndShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One shown form shared by the benchmarks below (building it takes long).
Form& ShownForm() {
    static Form form;
    if (form.window == nullptr) {
        StartWarm();
        form = BuildForm();
        form.window->Show();
        harness::WaitIdle();
    }
    return form;
}

// How far a round waits.
enum class Until {
    // The toolkit thread has replayed the form view's recording (DrawNative).
    Replayed,
    // ... and has finished that draw pass, the visible controls included: a toolkit request
    // queued after the replay runs only once the current flush has returned.
    Drawn,
    // harness::WaitIdle(): every thread idle and the X server caught up.
    Idle,
};

// Waits as asked; shown() tells whether a replay shows the expected state.
void Wait(benchmark::State& state, FormView* view, Until until, std::uint64_t before,
          const std::function<bool()>& shown = {}) {
    if (until == Until::Idle) {
        harness::WaitIdle();
        return;
    }
    view->WaitForReplay(before, shown);
    if (until == Until::Drawn)
        harness::OnToolkit([] {});
    state.PauseTiming();
    harness::WaitIdle();
    state.ResumeTiming();
}

void BM_FormInvalidate(benchmark::State& state, Until until) {
    Form& form = ShownForm();
    for (auto _ : state) {
        const std::uint64_t before = form.view->ReplayCount();
        form.view->Invalidate();
        Wait(state, form.view, until, before);
    }
}
BENCHMARK_CAPTURE(BM_FormInvalidate, replayed, Until::Replayed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormInvalidate, drawn, Until::Drawn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormInvalidate, idle, Until::Idle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Drags the vertical bar on by a step or a page; past the end it goes back to the top, untimed.
void BM_FormScroll(benchmark::State& state, bool byPage, Until until) {
    Form& form = ShownForm();
    float smallStep = 0, largeStep = 0, min = 0, max = 0;
    form.bar->GetSteps(&smallStep, &largeStep);
    form.bar->GetRange(&min, &max);
    const float step = byPage ? largeStep : smallStep;
    float value = form.bar->Value();
    for (auto _ : state) {
        if (value + step > max) {
            state.PauseTiming();
            harness::DragScrollBar(form.bar, min);
            harness::WaitIdle();
            value = min;
            state.ResumeTiming();
        }
        value += step;
        const std::uint64_t before = form.view->ReplayCount();
        if (!harness::DragScrollBar(form.bar, value)) {
            state.SkipWithError("the scroll bar took no drag");
            break;
        }
        // The replay that counts is the one at the new scroll position.
        Wait(state, form.view, until, before, [&] { return form.view->ShownTop() == value; });
        if (until == Until::Idle && form.view->ShownTop() != value) {
            state.SkipWithError("the form was not shown at the new position");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_FormScroll, step_replayed, false, Until::Replayed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormScroll, step_drawn, false, Until::Drawn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormScroll, step_idle, false, Until::Idle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormScroll, page_replayed, true, Until::Replayed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormScroll, page_drawn, true, Until::Drawn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FormScroll, page_idle, true, Until::Idle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One key typed into a field of the shown form (the field has the focus), until idle (the
// field's message handled, the window drawn, the X server caught up); every 50 keys the field
// is emptied again, untimed.
void BM_FormKeystroke(benchmark::State& state) {
    Form& form = ShownForm();
    // The benchmarks before may have scrolled the field out of sight, where no click reaches.
    harness::DragScrollBar(form.bar, 0);
    harness::WaitIdle();
    auto* field = dynamic_cast<BTextControl*>(form.view->ChildAt(5 * kColumns + 3));
    if (field == nullptr || !harness::Type(field, "") || !harness::Click(field)) {
        state.SkipWithError("no field to type into");
        return;
    }
    field->SetText("");
    harness::WaitIdle();
    int typed = 0;
    for (auto _ : state) {
        if (typed == 50) {
            state.PauseTiming();
            field->SetText("");
            harness::WaitIdle();
            typed = 0;
            state.ResumeTiming();
        }
        if (!harness::TypeKeys(form.window, "x")) {
            state.SkipWithError("the key was not taken");
            break;
        }
        ++typed;
        harness::WaitIdle();
    }
    if (harness::Text(field).size() != size_t(typed))
        state.SkipWithError(
            ("a key was lost: " + harness::Text(field) + " " + std::to_string(typed)).c_str());
}
BENCHMARK(BM_FormKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// ScrollTo on the form view (from the benchmark thread; the view takes the toolkit lock) until
// the new position is replayed; it alternates between two places far apart. Each run starts
// from where the last one left the form: a ScrollTo to the place shown draws nothing.
void BM_FormScrollTo(benchmark::State& state) {
    Form& form = ShownForm();
    float target = form.view->ShownTop();
    for (auto _ : state) {
        target = target == 0 ? 6000 : 0;
        const std::uint64_t before = form.view->ReplayCount();
        form.view->ScrollTo(0, target);
        form.view->WaitForReplay(before, [&] { return form.view->ShownTop() == target; });
        state.PauseTiming();
        harness::WaitIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormScrollTo)->Unit(benchmark::kMillisecond)->UseRealTime();

// A dialog like the configuration dialog: a background view, a dozen labelled fields, check
// boxes and buttons; opened, shown until idle and closed 1,000 times. The counters give the
// resident memory after the first 20 cycles and its growth over the other 980.
void BM_WindowOpenCloseCycles(benchmark::State& state) {
    StartWarm();
    double afterWarmUp = 0, atEnd = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < 1000; ++cycle) {
            auto* window = new BWindow(BRect(120, 120, 520, 520), "Konfiguracja", B_TITLED_WINDOW,
                                       B_NOT_RESIZABLE);
            auto* background =
                new BView(window->Bounds(), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
            background->SetViewColor(210, 210, 210);
            window->AddChild(background);
            for (int i = 0; i < 12; ++i)
                background->AddChild(new BTextControl(BRect(10, 10 + 25 * i, 390, 30 + 25 * i),
                                                      "pole", "Pole:", "tekst", nullptr));
            window->Show();
            harness::WaitIdle();
            harness::CloseAllWindows();
            if (cycle == 19)
                afterWarmUp = ResidentMegabytes();
        }
        atEnd = ResidentMegabytes();
    }
    state.counters["rss_after_20_MB"] = afterWarmUp;
    state.counters["growth_980_KB"] = (atEnd - afterWarmUp) * 1024.0;
}
BENCHMARK(BM_WindowOpenCloseCycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();

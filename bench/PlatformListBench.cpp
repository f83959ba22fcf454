// A list view of 100,000 string items in a scroll view, as the goods and customers lists can
// grow. Measured: filling it with AddItem, SortItems with a qsort-style comparison (it receives
// pointers to the item pointers), and Select + ScrollToSelection of a row anywhere in the list.
// The fill also runs with the toolkit lock held across it (locked:1), to show the share of
// taking and releasing it, and waking the toolkit thread, once per item.
// Each round checks, untimed, that the work was done (all items in, in order, row selected).
//
// The work runs on the window's thread, as the program does it from MessageReceived: the
// benchmark posts a message carrying the work and then waits with harness::WaitIdle(), which
// returns once the window thread has handled it, the toolkit thread has redrawn the list
// (FLTK's flush) and the X server has caught up. Resetting the list between rounds is untimed.
//
// Run under an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/PlatformListBench

#include "tests/harness/Harness.h"

#include "platform/BListView.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BWindow.h"
#include "platform/Toolkit.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr uint32 kMsgRun = 0x72756e5f; // "run_"

int CompareTexts(const void* a, const void* b) {
    return std::strcmp((*static_cast<BStringItem* const*>(a))->Text(),
                       (*static_cast<BStringItem* const*>(b))->Text());
}

bool IsSorted(BListView* list) {
    platform::ToolkitLock lock;
    for (int32 i = 1; i < list->CountItems(); ++i)
        if (std::strcmp(static_cast<BStringItem*>(list->ItemAt(i - 1))->Text(),
                        static_cast<BStringItem*>(list->ItemAt(i))->Text()) > 0)
            return false;
    return true;
}

// Runs the work a message points to on the window's thread.
class ListWindow : public BWindow {
public:
    ListWindow() : BWindow(BRect(40, 40, 360, 640), "Towary", B_TITLED_WINDOW, 0) {}

    void MessageReceived(BMessage* message) override {
        void* work = nullptr;
        if (message->what == kMsgRun && message->FindPointer("work", &work))
            (*static_cast<std::function<void()>*>(work))();
        else
            BWindow::MessageReceived(message);
    }
};

struct Fixture {
    ListWindow* window = nullptr;
    BListView* list = nullptr;
    // The list does not own its items.
    std::vector<std::unique_ptr<BStringItem>> items;

    Fixture() {
        harness::StartApplication();
        std::mt19937 random(7);
        items.reserve(kItems);
        for (int i = 0; i < kItems; ++i)
            items.push_back(std::make_unique<BStringItem>(
                ("Towar " + std::to_string(random() % 1000000)).c_str()));
        window = new ListWindow;
        list = new BListView(BRect(0, 0, 300, 580), "lista", B_SINGLE_SELECTION_LIST,
                             B_FOLLOW_ALL_SIDES);
        window->AddChild(new BScrollView("przewijanie", list, B_FOLLOW_ALL_SIDES, 0, false, true));
        window->Show();
        harness::WaitIdle();
    }
    ~Fixture() { harness::CloseAllWindows(); }

    // On the window's thread, then until idle. The flag keeps work alive until it has run,
    // whatever WaitIdle reports.
    void Run(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::function<void()> job = [&] {
            work();
            done.store(true);
            done.notify_all();
        };
        BMessage message(kMsgRun);
        message.AddPointer("work", &job);
        if (!window->PostMessage(&message))
            return;
        done.wait(false);
        harness::WaitIdle();
    }

    void Fill() {
        for (auto& item : items)
            list->AddItem(item.get());
    }
};

// locked:1 holds the toolkit lock across the whole fill (a caller may take it for any widget
// work), which shows how much of the time is taking and releasing it per item.
void BM_ListFill(benchmark::State& state) {
    Fixture f;
    const bool locked = state.range(0) != 0;
    for (auto _ : state) {
        f.Run([&] {
            if (locked) {
                platform::ToolkitLock lock;
                f.Fill();
            } else {
                f.Fill();
            }
        });
        state.PauseTiming();
        if (f.list->CountItems() != kItems) {
            state.SkipWithError("the list did not take every item");
            break;
        }
        f.Run([&] { f.list->MakeEmpty(); });
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ListFill)
    ->ArgName("locked")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bulk call: every item in one AddList, one scroll-bar update and one redraw.
void BM_ListAddList(benchmark::State& state) {
    Fixture f;
    std::vector<BListItem*> all;
    for (auto& item : f.items)
        all.push_back(item.get());
    for (auto _ : state) {
        f.Run([&] { f.list->AddList(all); });
        state.PauseTiming();
        if (f.list->CountItems() != kItems) {
            state.SkipWithError("the list did not take every item");
            break;
        }
        f.Run([&] { f.list->MakeEmpty(); });
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ListAddList)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replacing the whole contents of a full list, as a store browser does after a search:
// MakeEmpty and AddList of the same number of items, in reverse order.
void BM_ListEmptyAndRefill(benchmark::State& state) {
    Fixture f;
    std::vector<BListItem*> all, reversed;
    for (auto& item : f.items)
        all.push_back(item.get());
    reversed.assign(all.rbegin(), all.rend());
    f.Run([&] { f.list->AddList(all); });
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        f.Run([&] {
            f.list->MakeEmpty();
            f.list->AddList(flip ? reversed : all);
        });
        state.PauseTiming();
        if (f.list->CountItems() != kItems || f.list->ItemAt(0) != (flip ? reversed : all)[0]) {
            state.SkipWithError("the list does not hold the new contents");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ListEmptyAndRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListSort(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Run([&] {
            f.list->MakeEmpty();
            f.Fill();
        });
        state.ResumeTiming();
        f.Run([&] { f.list->SortItems(CompareTexts); });
        state.PauseTiming();
        if (!IsSorted(f.list)) {
            state.SkipWithError("the list is not in order");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// A row anywhere in the list, so nearly every round scrolls.
void BM_ListSelectAndScroll(benchmark::State& state) {
    Fixture f;
    f.Run([&] { f.Fill(); });
    std::mt19937 random(11);
    for (auto _ : state) {
        const auto row = int32(random() % kItems);
        f.Run([&] {
            f.list->Select(row);
            f.list->ScrollToSelection();
        });
        state.PauseTiming();
        if (f.list->CurrentSelection() != row) {
            state.SkipWithError("the row was not selected");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_ListSelectAndScroll)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

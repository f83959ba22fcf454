// The whole program under load: eight invoice windows, both store browsers and the archive
// window open, and a thread posting edits to every one of them round after round: lines added
// and removed in each invoice, search texts changed in the browsers and the archive. No edit
// may be lost: each invoice ends with exactly the lines its edits leave, each browser and the
// archive window list what their last search text finds. Run under ThreadSanitizer this also
// shows any race between the window threads, the toolkit thread and the shared data.
//
// KALMENO_LOAD_SECONDS sets how long the edits go on (default 3). The time each window took to
// answer an edit (from the post until its thread had handled it) is printed, with no limit
// checked here: the campaign reads the figures.

#include "tests/windows/KalmenoRun.h"

#include "core/CommandCodes.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BMessenger.h"
#include "platform/BTextControl.h"
#include "windows/ArchiwumDlg.h"
#include "windows/DataBaseWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInvoiceWindows = 8;
constexpr int kEntries = 300;
constexpr int kArchived = 20;
constexpr size_t kMostLines = 30;

// Three capital letters no other text of an entry holds, so a search for them finds that
// entry alone: "QAA", "QAB", ...
std::string Code(int i) {
    return std::string("Q") + char('A' + i / 26 % 26) + char('A' + i % 26);
}

std::string GoodsName(int i) {
    return "Towar " + Code(i);
}

std::string ContractorName(int i) {
    return "Firma " + Code(i);
}

void WriteData() {
    mkdir(".kalmeno", 0777);
    mkdir(".kalmeno/archiwum", 0777);
    DataBase goods;
    goods.prototype = new Towar();
    DataBase contractors;
    contractors.prototype = new Osoba();
    for (int i = 0; i < kEntries; ++i) {
        auto* towar = new Towar();
        towar->name = KLString(GoodsName(i).c_str());
        towar->price = Waluta(10 + i % 50, 25);
        towar->unit = KLString("szt.");
        towar->vatRateText = KLString("23");
        goods.Add(towar);
        auto* osoba = new Osoba();
        osoba->name = KLString(ContractorName(i).c_str());
        osoba->town = KLString("Kraków");
        contractors.Add(osoba);
    }
    ASSERT_TRUE(goods.SaveToFile(".kalmeno/towary.dat", Tag("DB_T"), 1));
    ASSERT_TRUE(contractors.SaveToFile(".kalmeno/kontrahenci.dat", Tag("DB_K"), 1));
    for (int i = 0; i < kArchived; ++i) {
        Faktura f;
        char number[32];
        std::snprintf(number, sizeof number, "%05d/2026", i + 1);
        f.number = KLString(number);
        f.issueDate = KLString("05.01.2026");
        f.saleDate = KLString("05.01.2026");
        f.seller.name = KLString("Hurtownia");
        f.buyer.name = KLString(("Nabywca " + Code(i)).c_str());
        ASSERT_TRUE(f.SaveSelf());
    }
}

// One window under load: what to post next, and what its state must be at the end.
struct Target {
    BWindow* window = nullptr;
    std::string kind;
    std::function<void(int round)> edit;
    std::vector<double> answers; // milliseconds from each post until it was handled
};

// Search texts for the browsers and the archive: every entry's own code in turn, and now and
// then none, which lists everything.
std::string SearchText(int round, int seed, int count) {
    return round % 5 == 4 ? std::string() : Code((round * 7 + seed) % count);
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

TEST(LoadTest, EditsPostedToEveryOpenWindowAllArriveInOrder) {
    ScratchWorkingDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    WriteData();
    KalmenoRun program;
    BWindow* launcher = program.Launcher();
    ASSERT_NE(launcher, nullptr);
    for (int i = 0; i < kInvoiceWindows; ++i)
        ASSERT_TRUE(harness::Click(harness::FindView(launcher, "nowafaktura")));
    for (const char* button : {"towary", "kontrahenci", "archiwum"})
        ASSERT_TRUE(harness::Click(harness::FindView(launcher, button)));
    ASSERT_TRUE(harness::WaitIdle());

    std::vector<Target> targets;
    // Per invoice window: the goods of its lines as its edits leave them.
    std::vector<std::deque<int>> lines(kInvoiceWindows);
    for (int i = 0; i < kInvoiceWindows; ++i) {
        auto* window = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", i));
        ASSERT_NE(window, nullptr) << "invoice window " << i;
        Target target;
        target.window = window;
        target.kind = "faktura";
        std::deque<int>& model = lines[size_t(i)];
        // Lines are added from the goods store until there are kMostLines, then removed one
        // by one from changing places, and so on.
        target.edit = [window, &model, i](int round) {
            const BMessenger to(window);
            if (model.size() < kMostLines && (round / int(kMostLines)) % 2 == 0) {
                const int goods = (round * 13 + i * 31) % kEntries;
                BMessage add(MSG_ADD_GOODS);
                add.AddInt32("nr", goods);
                ASSERT_TRUE(to.PostMessage(&add));
                model.push_back(goods);
            } else if (!model.empty()) {
                const int at = (round + i) % int(model.size());
                ASSERT_TRUE(to.PostMessage(RemoveLineCode(at)));
                model.erase(model.begin() + at);
            } else {
                ASSERT_TRUE(to.PostMessage(MSG_RECALCULATE));
            }
        };
        targets.push_back(std::move(target));
    }
    // The browsers and the archive window: a new search text, then the search.
    std::vector<std::string> lastSearch;
    auto searching = [&](BWindow* window, BTextControl* field, const char* kind, int seed,
                         int count) {
        Target target;
        target.window = window;
        target.kind = kind;
        const size_t slot = lastSearch.size();
        lastSearch.emplace_back();
        target.edit = [window, field, seed, count, slot, &lastSearch](int round) {
            lastSearch[slot] = SearchText(round, seed, count);
            field->SetText(lastSearch[slot].c_str());
            ASSERT_TRUE(BMessenger(window).PostMessage(MSG_SEARCH));
        };
        targets.push_back(std::move(target));
    };
    auto* goods = dynamic_cast<DataBaseWindow*>(harness::FindWindow("Towary/Usługi"));
    auto* contractors = dynamic_cast<DataBaseWindow*>(harness::FindWindow("Kontrahenci"));
    auto* archive = dynamic_cast<ArchiwumDlg*>(harness::FindWindow("Archiwum faktur VAT"));
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(contractors, nullptr);
    ASSERT_NE(archive, nullptr);
    searching(goods, goods->searchField, "towary", 1, kEntries);
    searching(contractors, contractors->searchField, "kontrahenci", 2, kEntries);
    searching(archive, archive->szukaj, "archiwum", 3, kArchived);

    const char* setting = std::getenv("KALMENO_LOAD_SECONDS");
    const int seconds = setting ? std::max(1, std::atoi(setting)) : 3;
    int rounds = 0;
    long edits = 0;
    // The posting thread: one edit to every window, then it waits until each has handled its
    // edit (measuring how long that took), and on to the next round.
    std::thread poster([&] {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        std::vector<Clock::time_point> posted(targets.size());
        std::vector<bool> answered(targets.size());
        while (Clock::now() < end) {
            for (size_t t = 0; t < targets.size(); ++t) {
                posted[t] = Clock::now();
                targets[t].edit(rounds);
                answered[t] = false;
                ++edits;
            }
            size_t waiting = targets.size();
            while (waiting > 0) {
                for (size_t t = 0; t < targets.size(); ++t) {
                    if (answered[t] || targets[t].window->IsBusy())
                        continue;
                    const std::chrono::duration<double, std::milli> took = Clock::now() - posted[t];
                    targets[t].answers.push_back(took.count());
                    answered[t] = true;
                    --waiting;
                }
                std::this_thread::yield();
            }
            ++rounds;
        }
    });
    poster.join();
    ASSERT_TRUE(harness::WaitIdle());

    // Every invoice holds the lines its edits left, in their order.
    for (int i = 0; i < kInvoiceWindows; ++i) {
        auto* window = static_cast<FakturaWnd*>(targets[size_t(i)].window);
        const Faktura& invoice = window->form->invoice;
        std::vector<std::string> held;
        for (int j = 0; j < invoice.lineCount; ++j)
            held.push_back(invoice.lines[j] ? invoice.lines[j]->name.data : "(empty)");
        std::vector<std::string> expected;
        for (int goodsIndex : lines[size_t(i)])
            expected.push_back(GoodsName(goodsIndex));
        EXPECT_EQ(held, expected) << "invoice window " << i;
    }
    // Each browser lists what its last search text finds: one entry, or all of them.
    auto expectList = [](BListView* list, const std::string& search, int all,
                         const std::function<std::string(int)>& nameOf, const char* what) {
        const std::vector<std::string> shown = harness::ListTexts(list);
        if (search.empty()) {
            EXPECT_EQ(int(shown.size()), all) << what << " with no search text";
            return;
        }
        ASSERT_EQ(shown.size(), 1u) << what << " searching " << search;
        int index = 0;
        while (index < all && Code(index) != search)
            ++index;
        EXPECT_NE(shown[0].find(nameOf(index)), std::string::npos)
            << what << " shows " << shown[0] << " for " << search;
    };
    expectList(goods->list, lastSearch[0], kEntries, GoodsName, "goods browser");
    expectList(contractors->list, lastSearch[1], kEntries, ContractorName, "contractor browser");
    expectList(
        archive->lista, lastSearch[2], kArchived, [](int i) { return "Nabywca " + Code(i); },
        "archive window");

    std::printf("%d rounds, %ld edits to %zu windows in %d s\n", rounds, edits, targets.size(),
                seconds);
    for (const char* kind : {"faktura", "towary", "kontrahenci", "archiwum"}) {
        std::vector<double> all;
        for (const Target& target : targets)
            if (target.kind == kind)
                all.insert(all.end(), target.answers.begin(), target.answers.end());
        std::printf("answer of %-11s median %.2f ms, 99%% %.2f ms, most %.2f ms (%zu edits)\n",
                    kind, Percentile(all, 0.5), Percentile(all, 0.99), Percentile(all, 1.0),
                    all.size());
    }
}

} // namespace

// The archive search over 20,000 invoices on disk (one file each, 3 to 12 lines), side by side
// with `grep -rlF TEXT .kalmeno/archiwum` and `rg -l -F TEXT .kalmeno/archiwum` (x_rg beside
// x_grep) on the same files with a warm page cache, for a text
// found in a few invoices (40: few; 440: hit) and one found in none (miss):
//  - Grep: the grep process, started and waited for;
//  - ArchiwumContainsString: the files loaded and searched one by one, invoice by invoice, the
//    way the archive window did it at first (the measure the later figures improve on);
//  - ArchiwumSearch: the model's archive search on every processor the process may use;
//  - ArchiwumWindow (with an X server): the archive window's whole search: "Szukaj" posted to
//    the window, every file read, parsed, searched and described on the window's search
//    thread, the list filled and drawn, until the program is idle; and the window opened on
//    the archive (every file listed). Each reports x_grep, its time over grep's for the same
//    text in this run, and the window opened reports the heap its list of 20,000 lines takes;
//    while a search of every file runs, the time the close box takes to close the window, how
//    long the toolkit thread and another window keep a request waiting, and how soon a new
//    "Szukaj" shows its own list.
//
// Held to two processors, grep included: taskset -c 0,1 bench/ArchiwumBench
// The window part needs an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/ArchiwumBench
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "BenchInvoices.h"
#include "invoice/ArchiwumSearch.h"

#ifdef KALMENO_BENCH_WINDOW
#include "core/CommandCodes.h"
#include "platform/BListView.h"
#include "platform/BTextControl.h"
#include "platform/BWindow.h"
#include "tests/harness/Harness.h"
#include "windows/ArchiwumDlg.h"
#endif

extern char** environ;

namespace {

constexpr int InvoiceCount = 20000;
const char* const Miss = "nieistniejący";
// A buyer text on 11 invoices of every 500 ("Hurtownia nr 42", "... 420" to "... 429").
const char* const Hit = "Hurtownia nr 42";
// A buyer on 1 invoice of every 500: 40 of them.
const char* const Few = "Hurtownia nr 427";

bool CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in && out.good();
}

// The archive in a temporary directory: <root>/.kalmeno/archiwum, the root made the working
// directory, as the program has it.
class Archive {
public:
    Archive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalmeno-archiwum-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        dir = root + "/.kalmeno/archiwum";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        // A saved invoice goes safely to the disk, which would make writing 20,000 of them
        // take a minute: each is saved where that costs nothing (memory, when the system has
        // a RAM file system) and its bytes are copied into the archive.
        std::string scratch = root + "/scratch.fvt";
        if (::access("/dev/shm", W_OK) == 0)
            scratch = "/dev/shm/kalmeno-archiwum-" + std::to_string(::getpid()) + ".fvt";
        for (int i = 1; i <= InvoiceCount && !error; ++i) {
            Faktura f;
            FillBenchInvoice(f, i, 3 + i % 10);
            const KLString name = f.GetFileName(); // ".kalmeno/archiwum/fvat_....fvt"
            const std::string file =
                dir + "/" + std::filesystem::path(name.data).filename().string();
            if (!f.SaveToFile(scratch.c_str()) || !CopyFile(scratch, file)) {
                root.clear();
                break;
            }
        }
        std::filesystem::remove(scratch, error);
        if (root.empty())
            return;
        std::filesystem::current_path(root, error);
        if (error)
            root.clear();
    }
    ~Archive() {
        if (root.empty())
            return;
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(root, ignored);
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

    std::string root;
    std::string dir;
};

const Archive& TheArchive() {
    static const Archive archive;
    return archive;
}

// Grep's and ripgrep's mean times per text in this run, for the x_grep and x_rg of the others.
std::map<std::string, double>& GrepSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}
std::map<std::string, double>& RipgrepSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

void CompareWithGrep(benchmark::State& state, const std::string& text, double seconds) {
    if (state.iterations() == 0)
        return;
    const double mean = seconds / double(state.iterations());
    const auto grep = GrepSeconds().find(text);
    if (grep != GrepSeconds().end() && grep->second > 0)
        state.counters["x_grep"] = mean / grep->second;
    const auto rg = RipgrepSeconds().find(text);
    if (rg != RipgrepSeconds().end() && rg->second > 0)
        state.counters["x_rg"] = mean / rg->second;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// grep -rlF TEXT .kalmeno/archiwum (or rg -l -F TEXT .kalmeno/archiwum), its list of files
// thrown away.
bool RunGrep(const char* text, bool ripgrep = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* grepArgv[] = {"grep", "-rlF", text, ".kalmeno/archiwum", nullptr};
    const char* rgArgv[] = {"rg", "-l", "-F", text, ".kalmeno/archiwum", nullptr};
    const char** argv = ripgrep ? rgArgv : grepArgv;
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return false;
    return WEXITSTATUS(status) <= 1; // 1: nothing found
}

void BM_Grep(benchmark::State& state, const char* text) {
    if (TheArchive().root.empty()) {
        state.SkipWithError("could not write the archive");
        return;
    }
    RunGrep(text); // the page cache warm for everyone
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunGrep(text)) {
            state.SkipWithError("grep did not run");
            return;
        }
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    GrepSeconds()[text] = total / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_Grep, miss, Miss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Grep, hit, Hit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Grep, few, Few)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ripgrep (Debian's ripgrep) the same way, in the same run.
void BM_Ripgrep(benchmark::State& state, const char* text) {
    if (TheArchive().root.empty()) {
        state.SkipWithError("could not write the archive");
        return;
    }
    RunGrep(text, true);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunGrep(text, true)) {
            state.SkipWithError("rg did not run");
            return;
        }
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    RipgrepSeconds()[text] = total / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_Ripgrep, miss, Miss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Ripgrep, hit, Hit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Ripgrep, few, Few)->Unit(benchmark::kMillisecond)->UseRealTime();

void Search(benchmark::State& state, const char* text, bool describe) {
    const Archive& archive = TheArchive();
    if (archive.root.empty()) {
        state.SkipWithError("could not write the archive");
        return;
    }
    const KLString what(text);
    int found = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = archive.Search(what, describe);
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["found"] = found;
    state.counters["invoices"] = InvoiceCount;
    CompareWithGrep(state, text, total);
}

// A text in no invoice: every field of every invoice is searched.
void BM_ArchiwumContainsStringMiss(benchmark::State& state) {
    Search(state, Miss, false);
}
BENCHMARK(BM_ArchiwumContainsStringMiss)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each invoice found described as the list shows it.
void BM_ArchiwumContainsStringHit(benchmark::State& state) {
    Search(state, Hit, true);
}
BENCHMARK(BM_ArchiwumContainsStringHit)->Unit(benchmark::kMillisecond)->Iterations(5);

// The model's archive search; text null: every file listed.
void BM_ArchiwumSearch(benchmark::State& state, const char* text) {
    if (TheArchive().root.empty()) {
        state.SkipWithError("could not write the archive");
        return;
    }
    std::vector<ArchiwumSearch::Found> found;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ArchiwumSearch::Run(".kalmeno/archiwum", text, found);
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["found"] = double(found.size());
    state.counters["threads"] = ArchiwumSearch::UsableProcessors();
    CompareWithGrep(state, text ? text : Miss, total);
}
BENCHMARK_CAPTURE(BM_ArchiwumSearch, miss, Miss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiwumSearch, hit, Hit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiwumSearch, few, Few)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiwumSearch, every_file, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef KALMENO_BENCH_WINDOW

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Heap in use, for the size of the list.
double HeapBytes() {
    return double(mallinfo2().uordblks);
}

// "Szukaj" with the text in the field, until the list shows the result.
void BM_ArchiwumWindowSearch(benchmark::State& state, const char* text) {
    if (TheArchive().root.empty() || !HaveDisplay()) {
        state.SkipWithError("no archive or no X server");
        return;
    }
    harness::StartApplication();
    auto* dlg = new ArchiwumDlg();
    dlg->Show();
    harness::WaitIdle();
    dlg->szukaj->SetText(text);
    BMessage search(MSG_SEARCH);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dlg->PostMessage(&search);
        harness::WaitIdle();
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["found"] = dlg->lista->CountItems();
    state.counters["threads"] = ArchiwumSearch::UsableProcessors();
    CompareWithGrep(state, text, total);
    harness::CloseAllWindows();
}
BENCHMARK_CAPTURE(BM_ArchiwumWindowSearch, miss, Miss)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiwumWindowSearch, hit, Hit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ArchiwumWindowSearch, few, Few)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window opened on the archive: made, shown, every file listed and drawn.
void BM_ArchiwumWindowOpen(benchmark::State& state) {
    if (TheArchive().root.empty() || !HaveDisplay()) {
        state.SkipWithError("no archive or no X server");
        return;
    }
    harness::StartApplication();
    double total = 0;
    double listed = 0;
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapBytes();
        const auto start = std::chrono::steady_clock::now();
        auto* dlg = new ArchiwumDlg();
        dlg->Show();
        harness::WaitIdle();
        total += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        listed = dlg->lista->CountItems();
        heap = HeapBytes() - before;
        harness::CloseAllWindows();
        state.ResumeTiming();
    }
    state.counters["found"] = listed;
    state.counters["window_MB"] = heap / 1e6;
    state.counters["threads"] = ArchiwumSearch::UsableProcessors();
    // Opening reads every file as grep does; compared with grep's search for a missing text.
    CompareWithGrep(state, Miss, total);
}
BENCHMARK(BM_ArchiwumWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another window of the program: answers a message the moment its thread takes it.
class OtherWindow : public BWindow {
public:
    OtherWindow()
        : BWindow(BRect(600, 100, 700, 200), "Inne okno", B_TITLED_WINDOW, B_NOT_ZOOMABLE) {}

    // The time from posting a message to this window until its thread has handled it.
    double Serve() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(fMutex);
        const long long wanted = ++fPosted;
        BMessage ping(Ping);
        PostMessage(&ping);
        fServed.wait(lock, [&] { return fHandled >= wanted; });
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    void MessageReceived(BMessage* message) override {
        if (message->what != Ping)
            return;
        std::lock_guard<std::mutex> lock(fMutex);
        ++fHandled;
        fServed.notify_all();
    }

private:
    static constexpr uint32 Ping = 0x70696e67;
    std::mutex fMutex;
    std::condition_variable fServed;
    long long fPosted = 0;
    long long fHandled = 0;
};

// While a search of every file runs, right after "Szukaj": how long the toolkit thread (which
// serves every window's drawing and input) keeps a request waiting, how long another window
// waits for its thread, and how long the close box takes until the window is gone and its
// search stopped (the timed part).
void BM_ArchiwumWindowAnswersWhileSearching(benchmark::State& state) {
    if (TheArchive().root.empty() || !HaveDisplay()) {
        state.SkipWithError("no archive or no X server");
        return;
    }
    harness::StartApplication();
    auto* other = new OtherWindow();
    other->Show();
    BMessage search(MSG_SEARCH);
    double toolkitWorst = 0;
    double otherWorst = 0;
    double closeWorst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* dlg = new ArchiwumDlg();
        dlg->Show();
        harness::WaitIdle();
        dlg->PostMessage(&search); // the field is empty: every file
        // Three times each in the first moments of the search.
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            harness::OnToolkit([] {});
            toolkitWorst =
                std::max(toolkitWorst, Seconds(std::chrono::steady_clock::now() - start));
            otherWorst = std::max(otherWorst, other->Serve());
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        harness::CloseBox(dlg);
        harness::WaitIdle();
        closeWorst = std::max(closeWorst, Seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["toolkit_worst_ms"] = toolkitWorst * 1e3;
    state.counters["other_window_worst_ms"] = otherWorst * 1e3;
    state.counters["close_worst_ms"] = closeWorst * 1e3;
    state.counters["threads"] = ArchiwumSearch::UsableProcessors();
    harness::CloseAllWindows();
}
BENCHMARK(BM_ArchiwumWindowAnswersWhileSearching)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// A new "Szukaj" 10 ms into a search of every file: from the click until the new search's
// list is shown. The running search is dropped, so this costs about what the new search costs
// alone (BM_ArchiwumWindowSearch/miss); x_grep as there.
void BM_ArchiwumWindowSearchReplacesRunning(benchmark::State& state) {
    if (TheArchive().root.empty() || !HaveDisplay()) {
        state.SkipWithError("no archive or no X server");
        return;
    }
    harness::StartApplication();
    auto* dlg = new ArchiwumDlg();
    dlg->Show();
    harness::WaitIdle();
    BMessage search(MSG_SEARCH);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dlg->szukaj->SetText("");
        dlg->PostMessage(&search); // every file
        // The new search comes 10 ms into that one, which takes several times as long.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dlg->szukaj->SetText(Miss);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        dlg->PostMessage(&search);
        harness::WaitIdle();
        total += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["found"] = dlg->lista->CountItems();
    CompareWithGrep(state, Miss, total);
    harness::CloseAllWindows();
}
BENCHMARK(BM_ArchiwumWindowSearchReplacesRunning)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

} // namespace

BENCHMARK_MAIN();

// The sales register of a year of 20,000 invoices on disk (a firm's busy year; each invoice of
// two to six lines in several rates), read with a warm page cache:
//  - ZestawienieRoku: the register as the window builds it: every file read once, each
//    invoice's per-rate sums, the totals, and the rows of the window's list;
//  - ZestawienieMiesiaca: the same for one month of that year (every file is still read to
//    learn its date);
//  - ZestawienieOkno (with an X server): the register window's "Pokaż" for the year, until its
//    list and totals are drawn and the program is idle;
//  - KomendaZestawienie: `kalmeno --zestawienie 2026 OUT.csv`, the process started and waited
//    for, the CSV written with the atomic save.
// Held to two processors: taskset -c 0,1 bench/ZestawienieBench
// The window part needs an X server: xvfb-run -a -s "-screen 0 1280x1024x24" bench/ZestawienieBench
#include "tests/zestawienie/GeneratedArchive.h"
#include "zestawienie/ZestawienieCsv.h"
#include "zestawienie/ZestawienieWiersze.h"

#include <benchmark/benchmark.h>

#ifdef KALMENO_BENCH_WINDOW
#include "core/CommandCodes.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "tests/harness/Harness.h"
#include "windows/ZestawienieWnd.h"

#include <chrono>
#endif

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int InvoiceCount = 20000;

// The working directory of the benchmark: .kalmeno/archiwum with the year's invoices, made
// once. Written plainly: the program's own save syncs every file, which 20,000 need not wait
// for here.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string made = std::filesystem::temp_directory_path() / "kalmeno-zestawienie-bench";
        const std::string archive = made + "/.kalmeno/archiwum";
        std::filesystem::create_directories(archive);
        const std::string scratch = made + "/scratch.fvt";
        for (int i = 0; i < InvoiceCount; ++i) {
            auto invoice = GeneratedInvoice(i, 3);
            KLString name(invoice->number);
            name.MakeFileName();
            const std::string file = archive + "/fvat_" + name.data + ".fvt";
            if (std::filesystem::exists(file))
                continue;
            if (!invoice->SaveToFile(scratch.c_str()))
                std::abort();
            std::filesystem::rename(scratch, file);
        }
        return made;
    }();
    return folder;
}

void Build(benchmark::State& state, const char* period) {
    const std::string archive = Folder() + "/.kalmeno/archiwum";
    Okres okres;
    Okres::Czytaj(period, okres);
    size_t rows = 0;
    for (auto _ : state) {
        Zestawienie z;
        if (!z.Zbierz(archive.c_str(), okres, false))
            state.SkipWithError("the archive could not be read");
        rows = WierszeZestawienia(z).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void ZestawienieRoku(benchmark::State& state) {
    Build(state, "2026");
}
void ZestawienieMiesiaca(benchmark::State& state) {
    Build(state, "2026-11");
}

void KomendaZestawienie(benchmark::State& state) {
    const std::string folder = Folder();
    const std::string out = folder + "/rok.csv";
    for (auto _ : state) {
        pid_t child = 0;
        char program[] = KALMENO_BINARY;
        char option[] = "--zestawienie";
        char period[] = "2026";
        std::string target = out;
        char* argv[] = {program, option, period, target.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int status = 0;
        if (posix_spawn(&child, program, &actions, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("kalmeno --zestawienie failed");
        posix_spawn_file_actions_destroy(&actions);
    }
    state.counters["csv_bytes"] = double(std::filesystem::file_size(out));
}

#ifdef KALMENO_BENCH_WINDOW
void ZestawienieOkno(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X server");
        return;
    }
    // The window reads the archive of the working directory, as the program does.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder());
    harness::StartApplication();
    auto* window = new ZestawienieWnd();
    window->Show();
    harness::WaitIdle();
    window->okres->SetText("2026");
    BMessage show(MSG_ZESTAWIENIE_POKAZ);
    for (auto _ : state) {
        window->PostMessage(&show);
        harness::WaitIdle();
    }
    state.counters["rows"] = double(window->lista->CountItems());
    harness::CloseAllWindows();
    std::filesystem::current_path(previous);
}
BENCHMARK(ZestawienieOkno)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(ZestawienieRoku)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZestawienieMiesiaca)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KomendaZestawienie)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

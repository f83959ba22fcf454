// The real program's start-up and shut-down with full stores: from starting the process until
// the launcher is mapped on the X server, and from closing the launcher until the process has
// ended with every file written. Needs an X server (DISPLAY) and no window manager: top-level
// windows are then mapped straight onto the root window, where this program watches them.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/normal/bench/StartupBench
// KALMENO_PROGRAM=path measures another build of the program on the same folders.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/KLConfig.h"
#include "data/DataBase.h"
#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "invoice/Faktura.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Numbered(const char* prefix, int i) {
    return std::string(prefix) + " " + std::to_string(i);
}

// A data folder with the given numbers of goods, contractors and postal codes, and of
// archived invoices (copies of one, under names of their own, as the archive names them).
std::string MakeFolder(int goods, int contractors, int codes, int archived = 0) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalmeno-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return std::string();
    const std::string data = pattern + "/.kalmeno";
    std::filesystem::create_directories(data + "/archiwum");
    DataBase towary;
    for (int i = 0; i < goods; ++i) {
        auto* t = new Towar();
        t->name = Numbered("Papier ksero A4 80 g/m² ryza 500 arkuszy", i).c_str();
        t->price = Waluta(12.5 + i % 100);
        t->unit = "szt.";
        t->vatRateText = i % 3 ? "22" : "7";
        towary.Add(t);
    }
    towary.SaveToFile((data + "/towary.dat").c_str(), Tag("DB_T"), 1);
    DataBase kontrahenci;
    for (int i = 0; i < contractors; ++i) {
        auto* o = new Osoba();
        o->name = Numbered("Przedsiębiorstwo Handlowo-Usługowe Kowalski", i).c_str();
        o->address = "ul. Długa 5 m. 12";
        o->postalCode = "30-001";
        o->town = "Kraków";
        o->idNumber = "677-00-11-222";
        o->bank = "PKO BP S.A. O/Kraków";
        o->accountNumber = "12 1020 2892 0000 5202 0012 3456";
        kontrahenci.Add(o);
    }
    kontrahenci.SaveToFile((data + "/kontrahenci.dat").c_str(), Tag("DB_K"), 1);
    DataBase kody;
    for (int i = 0; i < codes; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%02d-%03d", i / 1000, i % 1000);
        kody.Add(new KodPocztowy(code, Numbered("Miasto", i % 900).c_str()));
    }
    kody.SaveToFile((data + "/kodypocztowe.dat").c_str(), Tag("DB_P"), 1);
    KLConfig config;
    config.SaveToFile((data + "/config.dat").c_str());
    if (archived > 0) {
        Faktura invoice;
        invoice.number = "00001/2026";
        invoice.buyer.name = "Hurtownia Nowak";
        const std::string first = data + "/archiwum/fvat_00001_2026.fvt";
        if (!invoice.SaveToFile(first.c_str()))
            return std::string();
        std::string bytes;
        if (std::FILE* in = std::fopen(first.c_str(), "rb")) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                bytes.append(buffer, n);
            std::fclose(in);
        }
        for (int i = 2; i <= archived; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/archiwum/fvat_%05d_%04d.fvt", i % 100000,
                          2026 - i / 100000);
            if (std::FILE* out = std::fopen((data + name).c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
        }
    }
    return pattern;
}

bool IsLauncher(Display* display, Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool launcher = std::strcmp(name, "Kalmeno 0.6.1") == 0;
    XFree(name);
    return launcher;
}

// Waits for the next X event, at most the given seconds; false on timeout.
bool NextEvent(Display* display, XEvent& event, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

void Run(benchmark::State& state, int goods, int contractors, int codes, int archived = 0) {
    const std::string folder = MakeFolder(goods, contractors, codes, archived);
    Display* display = XOpenDisplay(nullptr);
    if (folder.empty() || !display) {
        state.SkipWithError("no folder or no X server");
        return;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    double shutdownSeconds = 0;
    // Another build of the program may be measured beside this one (KALMENO_PROGRAM=path).
    const char* chosen = std::getenv("KALMENO_PROGRAM");
    const char* program = chosen && *chosen ? chosen : KALMENO_BINARY;
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(folder.c_str()) == 0)
                ::execl(program, program, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Window launcher = 0;
        XEvent event;
        while (!launcher && NextEvent(display, event, 60))
            if (event.type == MapNotify && IsLauncher(display, event.xmap.window))
                launcher = event.xmap.window;
        const auto shown = Clock::now();
        if (!launcher) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            state.SkipWithError("the launcher did not show");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());

        // The close box: the same path as "Wyjście".
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = launcher;
        close.xclient.message_type = protocols;
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(deleteWindow);
        close.xclient.data.l[1] = CurrentTime;
        const auto closing = Clock::now();
        XSendEvent(display, launcher, False, NoEventMask, &close);
        XFlush(display);
        int status = 0;
        ::waitpid(child, &status, 0);
        shutdownSeconds += std::chrono::duration<double>(Clock::now() - closing).count();
        while (XPending(display))
            XNextEvent(display, &event);
    }
    if (state.iterations() > 0)
        state.counters["shutdown_ms"] = 1000 * shutdownSeconds / double(state.iterations());
    XCloseDisplay(display);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BM_StartupEmpty(benchmark::State& state) {
    Run(state, 0, 0, 0);
}
BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Start-up to the launcher is the same with an archive of 200,000 invoices as with none: the
// removal of leftover temporaries, which reads the whole archive folder, runs beside it.
void BM_Startup200kArchived(benchmark::State& state) {
    Run(state, 0, 0, 0, 200000);
}
BENCHMARK(BM_Startup200kArchived)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Startup100kGoods100kContractors10kCodes(benchmark::State& state) {
    Run(state, 100000, 100000, 10000);
}
BENCHMARK(BM_Startup100kGoods100kContractors10kCodes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_Startup1MGoods(benchmark::State& state) {
    Run(state, 1000000, 0, 0);
}
BENCHMARK(BM_Startup1MGoods)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

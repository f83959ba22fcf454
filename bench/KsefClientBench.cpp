// The KSeF client against the local KSeF server of the tests (tests/ksefserver): 100 invoices
// in one session (wall time), the client's own time per invoice (its CPU time: the server is
// another process, so waiting for it costs the client none), and the resident memory after
// 1,000 sends beside that after the first.

#include <benchmark/benchmark.h>

#include "BenchInvoices.h"
#include "core/KLConfig.h"
#include "ksef/net/KsefUstawienia.h"
#include "ksef/net/KsefWysylka.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One NIP for the server, the seller of each invoice and the sender.
constexpr const char* kNip = "5260250274";

// Owns a temporary folder and the server process started in it, for the length of one benchmark
// run. Check ok before calling Sender, which reads its address, certificate file and token from
// info.
struct Server {
    Server() {
        char name[] = "/tmp/kalmeno-ksef-bench-XXXXXX";
        dir = mkdtemp(name) ? name : "";
        // An empty dir stops the evaluation here, so the start script runs only when the folder
        // was made.
        ok = !dir.empty() && std::system(("bash '" KALMENO_KSEF_SERVER_SCRIPT "' start '" + dir +
                                          "/server' --nip " + kNip + " >/dev/null")
                                             .c_str()) == 0;
        std::ifstream in(dir + "/server/server.json");
        std::stringstream text;
        text << in.rdbuf();
        // Parsing with exceptions off turns a missing or broken file into a discarded value; that
        // is no object, so ok becomes false below.
        info = nlohmann::json::parse(text.str(), nullptr, false);
        ok = ok && info.is_object();
    }
    ~Server() {
        // The server is stopped first because its files lie inside the folder removed next.
        std::system(("bash '" KALMENO_KSEF_SERVER_SCRIPT "' stop '" + dir + "/server'").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // A fresh data folder; the invoices numbered from..to-1 saved in it.
    std::vector<std::string> Invoices(const std::string& data, int from, int to) {
        ::mkdir(data.c_str(), 0700);
        ::mkdir((data + "/archiwum").c_str(), 0700);
        std::vector<std::string> files;
        for (int i = from; i < to; ++i) {
            Faktura f;
            // The fill comes first so that the dates, payment, NIPs and number set below replace
            // its values.
            FillBenchInvoice(f, i, 3);
            f.issueDate = KLString("05.01.2026");
            f.saleDate = KLString("04.01.2026");
            f.paymentMethod = KLString("Gotówka");
            f.seller.idNumber = KLString(kNip);
            f.buyer.idNumber = KLString("777-000-00-05");
            const std::string number = std::to_string(i) + "/2026";
            f.number = KLString(number.c_str());
            files.push_back(data + "/archiwum/fvat_" + std::to_string(i) + "_2026.fvt");
            f.SaveToFile(files.back().c_str());
        }
        return files;
    }
    KsefWysylka Sender(const std::string& data) {
        KsefUstawienia settings;
        settings.addresses[0] = info["url"].get<std::string>();
        settings.caFile = info["caFile"].get<std::string>();
        int error = 0;
        // The token is written to the path derived from the data folder before the sender for that
        // folder is built.
        KsefUstawienia::SaveToken(KsefUstawienia::TokenPathIn(data),
                                  Secret(info["ksefToken"].get<std::string>()), error);
        return KsefWysylka(data, settings, kNip);
    }

    std::string dir;
    nlohmann::json info;
    bool ok = false;
};

// User plus system time of the whole process, all threads included; child processes are not
// counted.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    // The second number in statm is resident pages: with 4096-byte pages, 250 pages give 1000 KB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_HundredInvoicesInOneSession(benchmark::State& state) {
    Server server;
    if (!server.ok) {
        state.SkipWithError("the local KSeF server did not start");
        return;
    }
    int round = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string data = server.dir + "/data" + std::to_string(round);
        // Each round has its own folder and numbers: round 0 sends 1 to 100, round 1 sends 101 to
        // 200, so no number reaches this server twice.
        std::vector<std::string> files = server.Invoices(data, round * 100 + 1, round * 100 + 101);
        KsefWysylka sender = server.Sender(data);
        ++round;
        state.ResumeTiming();
        // Read inside the timed part, right around Send, so writing the invoice files adds nothing
        // to the CPU figure.
        const double before = CpuSeconds();
        const std::vector<KsefWynik> results = sender.Send(files);
        cpu += CpuSeconds() - before;
        for (const KsefWynik& result : results)
            if (result.ksefNumber.empty())
                state.SkipWithError(result.message.c_str());
    }
    // round was raised once per pass, so after three passes the divisor is 300 invoices.
    state.counters["client_cpu_ms_per_invoice"] = cpu * 1000 / (100.0 * round);
}
BENCHMARK(BM_HundredInvoicesInOneSession)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoryAfterThousandSends(benchmark::State& state) {
    Server server;
    if (!server.ok) {
        state.SkipWithError("the local KSeF server did not start");
        return;
    }
    for (auto _ : state) {
        const std::string data = server.dir + "/memory";
        std::vector<std::string> first = server.Invoices(data, 1, 2);
        server.Sender(data).Send(first);
        // The temporary sender is already destroyed here, so the baseline holds only what stays
        // after a send.
        const long afterFirst = ResidentKb();
        for (int batch = 0; batch < 9; ++batch) {
            // Batch 0 covers 2 to 112 and batch 8 covers 890 to 1000: 9 × 111 = 999 invoices,
            // which with the first make 1000.
            const int from = 2 + batch * 111;
            std::vector<std::string> files = server.Invoices(data, from, from + 111);
            server.Sender(data).Send(files);
        }
        state.counters["rss_after_first_kb"] = double(afterFirst);
        state.counters["rss_growth_after_1000_kb"] = double(ResidentKb() - afterFirst);
    }
}
// A single pass, since a second would send the same numbers from the same folder again.
BENCHMARK(BM_MemoryAfterThousandSends)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

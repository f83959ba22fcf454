// The real program's batch commands against the local KSeF server, killed mid-way included.

#include "ksef/net/KsefNumer.h"
#include "ksef/net/KsefStan.h"
#include "tests/ksef/net/LocalKsef.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program run in `dir` with `arguments`; its standard error is read line by line.
class Child {
public:
    Child(const std::string& dir, std::vector<std::string> arguments) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::chdir(dir.c_str());
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::close(out[0]);
            ::close(err[0]);
            const int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(devnull, 0);
            std::vector<char*> argv{const_cast<char*>(KALMENO_BINARY)};
            for (std::string& a : arguments)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::setsid(); // no terminal: a password would come from the standard input
            ::execv(KALMENO_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~Child() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            Wait();
        }
        ::close(outFd);
        ::close(errFd);
    }
    // Reads the standard error until a line holding `text`; false at its end.
    bool WaitForLine(const std::string& text) {
        std::string line;
        char c = 0;
        while (::read(errFd, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.find(text) != std::string::npos)
                return true;
            line.clear();
        }
        return false;
    }
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(outFd, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return text;
    }

    pid_t pid = -1;
    bool reaped = false;
    int outFd = -1;
    int errFd = -1;
};

// Killed after the invoice went out and its reference was kept, before KSeF's answer: the
// next run asks KSeF about that reference and sends nothing again.
TEST(KsefCommandLine, KilledBetweenSendAndStatusTheNextRunAsksInsteadOfSending) {
    LocalKsef server;
    ASSERT_TRUE(server.started);
    server.WriteDataFolder();
    const std::string invoice = server.Invoice("1/2026");
    server.Fault("GET /sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}", "silent");
    {
        Child first(server.dataDir.path.string(), {"--ksef-send", invoice});
        ASSERT_TRUE(first.WaitForLine("Czekanie na decyzję KSeF"));
        ::kill(first.pid, SIGKILL);
        first.Wait();
    }
    // Whether the killed run got as far as asking or not, the next one meets no fault.
    server.Control("DELETE", "/faults");
    KsefStan stan;
    ASSERT_EQ(stan.Load(KsefStan::PathFor(server.DataDir(), "1/2026")), FileState::Loaded);
    EXPECT_EQ(stan.state, KsefStanFaktury::Wyslana);
    EXPECT_FALSE(stan.reference.empty());

    Child second(server.dataDir.path.string(), {"--ksef-send", invoice});
    const std::string output = second.Output();
    EXPECT_EQ(second.Wait(), 0) << output;
    EXPECT_EQ(server.Calls("POST /sessions/online/{referenceNumber}/invoices"), 1);
    ASSERT_EQ(stan.Load(KsefStan::PathFor(server.DataDir(), "1/2026")), FileState::Loaded);
    EXPECT_EQ(output, invoice + ": KSeF: " + stan.ksefNumber + "\n");

    Child status(server.dataDir.path.string(), {"--ksef-status"});
    const std::string listed = status.Output();
    EXPECT_EQ(status.Wait(), 0);
    EXPECT_NE(listed.find("KSeF: " + stan.ksefNumber), std::string::npos) << listed;
}

// One line per file; the exit status is 0 only when every file has its number.
TEST(KsefCommandLine, OneLinePerFileAndExitStatusOnlyForAllNumbered) {
    LocalKsef server;
    ASSERT_TRUE(server.started);
    server.WriteDataFolder();
    const std::string good = server.Invoice("1/2026");
    const std::string future =
        server.Invoice("2/2026", [](Faktura& f) { f.issueDate = KLString("01.06.2027"); });
    Child send(server.dataDir.path.string(), {"--ksef-send", good, future, "/nonexistent.fvt"});
    const std::string output = send.Output();
    EXPECT_EQ(send.Wait(), 1);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(output.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << output;
    EXPECT_EQ(lines[0].rfind(good + ": KSeF: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("Data wystawienia 2027-06-01"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Nie można odczytać faktury"), std::string::npos) << lines[2];

    // The token never shows in anything the program says.
    EXPECT_EQ(output.find(server.Token()), std::string::npos);
    Child usage(server.dataDir.path.string(), {"--ksef-send"});
    EXPECT_EQ(usage.Wait(), 2);
}

} // namespace

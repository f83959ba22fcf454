/*
 * Runs KSeF sending and status queries from the command line. Both commands go the same way:
 * Prepare locks the data folder and reads the seller's NIP and the settings, PrepareSender
 * supplies the key password and the progress output, KsefWysylka does the work, and Report turns
 * its results into lines and the exit status. Results go to `out`, while the prompt, progress and
 * errors go to `errors`, so the results can be redirected alone.
 */
#include "ksef/net/KsefSendCommand.h"

#include "core/KLConfig.h"
#include "data/DataFolder.h"
#include "data/Nip.h"
#include "ksef/net/KsefWysylka.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr const char* kDataDir = ".kalmeno";

// The password line, without echo when it comes from a terminal.
Secret ReadPassword(std::FILE* errors) {
    std::string line;
    // The terminal is opened by name, so the prompt still works when standard input is redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    const int fd = tty >= 0 ? tty : STDIN_FILENO;
    termios saved{};
    const bool terminal = tty >= 0 && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        std::fprintf(errors, "Hasło klucza prywatnego KSeF: ");
        std::fflush(errors);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    char c = 0;
    // Reading byte by byte takes nothing beyond the newline from standard input. End of input, a
    // read error or 1024 bytes also end the line.
    while (line.size() < 1024 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    if (terminal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fprintf(errors, "\n");
    }
    if (tty >= 0)
        ::close(tty);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Secret(std::move(line));
}

// Everything a command needs from the data folder, or the reason it cannot run.
struct Setup {
    DataFolder folder{kDataDir};
    KsefUstawienia settings;
    std::string nip;
};

std::optional<std::string> Prepare(Setup& setup) {
    // The lock comes before any file is read, so that another copy of the program does not change
    // them meanwhile.
    if (!setup.folder.Lock())
        return "Katalog danych .kalmeno nie istnieje tu albo używa go inna kopia programu "
               "(zamknij ją i spróbuj ponownie).";
    KLConfig config;
    config.LoadFromFile((std::string(kDataDir) + "/config.dat").c_str());
    if (!nip::TenDigits(config.sNID.data, setup.nip) || !nip::CheckDigitValid(setup.nip))
        return "W Konfiguracji nie ma poprawnego NIP sprzedawcy: nim program loguje się do "
               "KSeF.";
    const std::string path = KsefUstawienia::PathIn(kDataDir);
    // Only a damaged file stops the command; a missing one leaves the default settings.
    if (setup.settings.Load(path) == FileState::Damaged) {
        const std::string copy = DataFolder::KeepDamagedCopy(path);
        return "Plik ustawień KSeF " + path + " jest uszkodzony" +
               (copy.empty() ? std::string() : " (kopia: " + copy + ")") +
               "; wpisz ustawienia ponownie.";
    }
    return std::nullopt;
}

std::string OneLine(std::string text) {
    // The inserted text has no newline, so searching on from the same place comes to an end: two
    // lines "a" and "b" become "a; b".
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

int Report(const std::vector<KsefWynik>& results, std::FILE* out) {
    bool all = true;
    for (const KsefWynik& result : results) {
        std::fprintf(out, "%s: %s\n", result.file.c_str(), OneLine(result.message).c_str());
        if (!result.damagedCopy.empty())
            std::fprintf(out, "%s: plik stanu był uszkodzony, kopia: %s\n", result.file.c_str(),
                         result.damagedCopy.c_str());
        // One invoice without a number makes the exit status 1; an empty list leaves it 0.
        all = all && !result.ksefNumber.empty();
    }
    return all ? 0 : 1;
}

void PrepareSender(KsefWysylka& sender, std::FILE* errors) {
    // The password must be set before Send or Status is called, because both log in on their own.
    if (sender.NeedsKeyPassword())
        sender.SetKeyPassword(ReadPassword(errors));
    sender.onProgress = [errors](const KsefPostep& step) {
        std::fprintf(errors, "%s\n", step.text.c_str());
    };
}

} // namespace

int KsefSendCommand(int count, char** arguments, std::FILE* out, std::FILE* errors) {
    if (count < 1) {
        std::fprintf(errors, "Użycie: kalmeno --ksef-send FAKTURA.fvt...\n");
        return 2;
    }
    Setup setup;
    if (std::optional<std::string> problem = Prepare(setup)) {
        std::fprintf(errors, "%s\n", problem->c_str());
        return 2;
    }
    KsefWysylka sender(kDataDir, setup.settings, setup.nip);
    PrepareSender(sender, errors);
    return Report(sender.Send(std::vector<std::string>(arguments, arguments + count)), out);
}

int KsefStatusCommand(int count, char**, std::FILE* out, std::FILE* errors) {
    if (count != 0) {
        std::fprintf(errors, "Użycie: kalmeno --ksef-status\n");
        return 2;
    }
    Setup setup;
    if (std::optional<std::string> problem = Prepare(setup)) {
        std::fprintf(errors, "%s\n", problem->c_str());
        return 2;
    }
    KsefWysylka sender(kDataDir, setup.settings, setup.nip);
    PrepareSender(sender, errors);
    return Report(sender.Status(), out);
}

#include "core/KalmenoApp.h"
#include "core/Version.h"
#include "kopia/KopiaCommand.h"
#include "ksef/KsefCommand.h"
#include "ksef/net/KsefSendCommand.h"
#include "print/FakturaPdfExport.h"
#include "zestawienie/ZestawienieCommand.h"

#include <cstdio>
#include <cstring>

namespace {

// The batch commands, as the usage lists them: how each is called and what it does.
struct Command {
    const char* call;
    const char* does;
};

constexpr Command kCommands[] = {
    {"kalmeno", "okna programu; dane w katalogu .kalmeno bieżącego katalogu"},
    {"kalmeno --pdf FAKTURA.fvt WYJŚCIE.pdf [oryginal|kopia|duplikat]",
     "wydruk faktury jako plik PDF (bez okien i bez katalogu .kalmeno)"},
    {"kalmeno --ksef FAKTURA.fvt WYNIK.xml",
     "dokument KSeF FA(3) faktury jako plik XML (bez okien i bez katalogu .kalmeno)"},
    {"kalmeno --ksef-send FAKTURA.fvt...",
     "wysyła do KSeF te z podanych faktur, których tam jeszcze nie ma (jedna sesja)"},
    {"kalmeno --ksef-status", "pyta KSeF o każdą wysłaną fakturę, której los nie jest znany"},
    {"kalmeno --zestawienie OKRES WYJŚCIE.csv [sprzedaz]",
     "zestawienie sprzedaży okresu (2026-11, 2026-Q4, 2026 albo 2026-11-01..2026-11-30) jako "
     "CSV; według dat sprzedaży, gdy podano sprzedaz"},
    {"kalmeno --backup KOPIA.tar.gz",
     "kopia zapasowa całego katalogu danych .kalmeno w jednym pliku (gdy program nie działa)"},
    {"kalmeno --restore KOPIA.tar.gz KATALOG",
     "sprawdza kopię w całości i odtwarza ją jako KATALOG/.kalmeno (nigdy na istniejące dane)"},
    {"kalmeno --help", "ten opis"},
    {"kalmeno --version", "wersja programu"},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "Użycie:\n");
    for (const Command& command : kCommands)
        std::fprintf(to, "  %s\n      %s\n", command.call, command.does);
    std::fprintf(to, "Polecenia --pdf i --ksef kończą się kodem 0, gdy plik zapisano; inaczej "
                     "wypisują, co jest nie tak, i nie zapisują niczego.\n");
}

} // namespace

// Everything the program needs is in ./.kalmeno.
int main(int argc, char** argv) {
    if (argc > 1) {
        const char* option = argv[1];
        // The printed pages of an invoice file as PDF: no window, no display, no data directory.
        if (std::strcmp(option, "--pdf") == 0)
            return RunPdfExport(argc, argv);
        // The KSeF document of an archived invoice: no window, no display, no data directory.
        if (std::strcmp(option, "--ksef") == 0)
            return KsefCommand(argc - 2, argv + 2, stderr);
        // Sending to KSeF and asking about what was sent, on ./.kalmeno: no window, no display.
        if (std::strcmp(option, "--ksef-send") == 0)
            return KsefSendCommand(argc - 2, argv + 2, stdout, stderr);
        if (std::strcmp(option, "--ksef-status") == 0)
            return KsefStatusCommand(argc - 2, argv + 2, stdout, stderr);
        // The sales register of ./.kalmeno/archiwum as CSV: no window, no display.
        if (std::strcmp(option, "--zestawienie") == 0)
            return ZestawienieCommand(argc - 2, argv + 2, stdout, stderr);
        // The backup of ./.kalmeno, and a backup restored into a folder: no window, no display.
        if (std::strcmp(option, "--backup") == 0)
            return BackupCommand(argc - 2, argv + 2, stdout, stderr);
        if (std::strcmp(option, "--restore") == 0)
            return RestoreCommand(argc - 2, argv + 2, stdout, stderr);
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(option, "--version") == 0) {
            // As the About window says it.
            std::printf("Kalmeno 0.6.1\nWersja %s, %d\n", KALMENO_VERSION, KALMENO_BUILD_YEAR);
            return 0;
        }
        // The windowed program takes no arguments: anything else is a mistake, told before a
        // window opens or the data folder is made.
        std::fprintf(stderr, "kalmeno: nieznana opcja „%s”\n", option);
        PrintUsage(stderr);
        return 2;
    }
    KalmenoApp app;
    // Another copy runs on this data folder, or it cannot be used: this one has told the user
    // and ends, having written nothing.
    if (!app.OwnsDataFolder())
        return 1;
    app.Run();
    return 0;
}

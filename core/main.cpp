#include "core/KalmenoApp.h"
#include "ksef/KsefCommand.h"
#include "ksef/net/KsefSendCommand.h"
#include "print/FakturaPdfExport.h"

#include <cstring>

// Everything the program needs is in ./.kalmeno.
int main(int argc, char** argv) {
    // The printed pages of an invoice file as PDF: no window, no display, no data directory.
    if (argc > 1 && std::strcmp(argv[1], "--pdf") == 0)
        return RunPdfExport(argc, argv);
    // The KSeF document of an archived invoice: no window, no display, no data directory.
    if (argc > 1 && std::strcmp(argv[1], "--ksef") == 0)
        return KsefCommand(argc - 2, argv + 2, stderr);
    // Sending to KSeF and asking about what was sent, on ./.kalmeno: no window, no display.
    if (argc > 1 && std::strcmp(argv[1], "--ksef-send") == 0)
        return KsefSendCommand(argc - 2, argv + 2, stdout, stderr);
    if (argc > 1 && std::strcmp(argv[1], "--ksef-status") == 0)
        return KsefStatusCommand(argc - 2, argv + 2, stdout, stderr);
    KalmenoApp app;
    // Another copy runs on this data folder: this one has told the user and ends, having
    // written nothing.
    if (!app.OwnsDataFolder())
        return 1;
    app.Run();
    return 0;
}

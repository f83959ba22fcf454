#pragma once

#include <cups/cups.h>

namespace platform {

// The CUPS client library, loaded the first time a printer is listed or printed to. Linked to
// the program, it and the two dozen libraries it needs (TLS, Kerberos, Avahi, D-Bus) were
// loaded at every start, a few milliseconds of it, though most starts print nothing.
struct CupsLibrary {
    decltype(&cupsGetDests2) GetDests2;
    decltype(&cupsFreeDests) FreeDests;
    decltype(&cupsGetDest) GetDest;
    decltype(&cupsGetOption) GetOption;
    decltype(&cupsAddOption) AddOption;
    decltype(&cupsFreeOptions) FreeOptions;
    decltype(&cupsCreateJob) CreateJob;
    decltype(&cupsStartDocument) StartDocument;
    decltype(&cupsWriteRequestData) WriteRequestData;
    decltype(&cupsFinishDocument) FinishDocument;
    decltype(&cupsCancelJob2) CancelJob2;
    decltype(&cupsLastErrorString) LastErrorString;

    // The library with every function found, or null when it cannot be loaded. Any thread;
    // loaded once, kept to the end.
    static const CupsLibrary* Get();
};

} // namespace platform

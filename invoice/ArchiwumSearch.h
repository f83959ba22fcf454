#pragma once

#include "core/KLString.h"

#include <functional>
#include <vector>

// The search of the archive window: every file of the archive directory is read, and the
// invoices that hold the search text are described, in the order of the files' names (their
// bytes), the same on every file system. There is no index: the files are read afresh at every
// search, so invoices saved meanwhile show up and removed ones drop out. Correction invoices
// (Korekta) lie among them in files of their own kind and are listed and searched the same
// way, marked "korekta do" and the corrected invoice's number.
//
// The files are independent, so several threads share them; the result does not depend on
// how the threads happen to run.
class ArchiwumSearch {
public:
    // One line of the archive list.
    struct Found {
        KLString description; // Faktura::GetDescription(); for a damaged file its name, marked
        KLString path;        // the directory as given, "/", the file's name
    };

    // What follows the name of a file that is not an invoice file or fails to load: it is
    // still listed, so that the user sees it is there and which one it is.
    static constexpr const char* DamagedMark = " (plik uszkodzony)";

    // Lists the invoices of `directory` whose text contains `search` (the loose search of
    // Faktura::ContainsString; a null `search` lists every file, an empty one matches every
    // invoice) into `found`, replacing what it held. Names beginning with "." are skipped.
    // `threads` 0 uses every processor the process may run on. `cancelled` is asked now and
    // then; once it says true the search stops. False, with `found` empty, when the
    // directory cannot be opened or the search was cancelled.
    static bool Run(const char* directory, const char* search, std::vector<Found>& found,
                    const std::function<bool()>& cancelled = {}, int threads = 0);

    // The processors the process may run on (at least 1).
    static int UsableProcessors();
};

#pragma once

#include <cstdio>

// The command line's export of an archived invoice: "kalmeno --ksef INVOICE.fvt OUT.xml".
// It needs no X server and touches neither the data directory nor anything but OUT.xml.
// `arguments` are those after "--ksef". Every problem goes to `errors`, one per line.
// The exit status: 0 when the document was written, 1 when the invoice cannot be exported
// (nothing written), 2 for wrong arguments.
int KsefCommand(int count, char** arguments, std::FILE* errors);

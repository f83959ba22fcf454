#pragma once

#include <cstdio>

// `kalmeno --zestawienie OKRES OUT.csv [sprzedaz]`: the sales register of the archive in
// ./.kalmeno/archiwum as CSV, with no display. OKRES as "2026-11", "2026-Q4", "2026" or
// "2026-11-01..2026-11-30"; "sprzedaz" takes the sale dates instead of the issue dates.
// `argv` holds the words after the option. Returns the exit code: 0 when written (a line
// about what was written goes to `out`); otherwise a message went to `err` and nothing was
// written.
int ZestawienieCommand(int argc, char** argv, FILE* out, FILE* err);

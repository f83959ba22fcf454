#pragma once

#include <cstdio>

// `kalmeno --backup OUT`: the backup of ./.kalmeno into OUT; the data folder is taken for the
// time of the copy as the program takes it, so a copy is never made while the program writes
// (use "Kopia zapasowa…" in the running program then).
// `kalmeno --restore IN DIR`: the backup IN checked whole and restored as DIR/.kalmeno.
// `argv` holds the words after the option. Exit code 0 when done (one line about it to `out`);
// otherwise the reason went to `err` and nothing was written.
int BackupCommand(int argc, char** argv, FILE* out, FILE* err);
int RestoreCommand(int argc, char** argv, FILE* out, FILE* err);

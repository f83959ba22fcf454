#pragma once

#include <cstdio>

// The command line's KSeF sending, no X server needed, on the data folder ".kalmeno" of the
// working directory (its configuration gives the seller's NIP, "ksef/" its KSeF settings and
// the state of every invoice sent):
//   kalmeno --ksef-send FILE.fvt...   sends those not in KSeF yet, in one session;
//   kalmeno --ksef-status             asks KSeF about every invoice sent and not yet decided.
// One line per invoice on `out`: the file, then its KSeF number or why it has none. A key
// password, when the certificate's key has one, is read from the terminal (or from the first
// line of the standard input when there is no terminal). Exit status: 0 exactly when every
// invoice has its KSeF number, 1 otherwise, 2 for wrong arguments or no data folder.
int KsefSendCommand(int count, char** arguments, std::FILE* out, std::FILE* errors);
int KsefStatusCommand(int count, char** arguments, std::FILE* out, std::FILE* errors);

#pragma once

#include "core/KLString.h"

class KalmenoApp;

// The correction invoices' number series, kept in the configuration beside the invoice
// number and with its crash-safety: a number is taken and the next one written to the
// configuration file in one step under the data lock, so no number is handed out twice, even
// after a crash.
namespace korekta_numer {

struct Taken {
    int number = 0;
    KLString text;     // the number by the series' format and this year
    bool kept = false; // false when the configuration file could not be written
};

Taken Take(KalmenoApp* app, int year);
// The number of a correction that was never saved goes back to the series, but only while no
// later one has been taken (otherwise two corrections would share it).
void GiveBack(KalmenoApp* app, int number);

} // namespace korekta_numer

#pragma once

#include "core/KLString.h"

#include <string>

class KalmenoApp;

// The correction invoices' number series, taken through the application object beside the
// invoice numbers (KalmenoApp::TakeCorrectionNumber) and written by the series' format.
namespace korekta_numer {

struct Taken {
    int number = 0;    // 0: none was taken (the configuration may not be written)
    KLString text;     // the number by the series' format and this year
    bool kept = false; // the configuration file holds the next number
    std::string why;   // not taken or not kept: why, in the user's words
};

Taken Take(KalmenoApp* app, int year);
// The number of a correction that was never saved goes back to the series, but only while no
// later one has been taken (otherwise two corrections would share it).
void GiveBack(KalmenoApp* app, int number);

} // namespace korekta_numer

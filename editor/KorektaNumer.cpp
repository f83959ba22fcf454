#include "editor/KorektaNumer.h"

#include "core/KalmenoApp.h"
#include "invoice/NumerKorekty.h"

#include <climits>
#include <mutex>

namespace korekta_numer {

Taken Take(KalmenoApp* app, int year) {
    std::lock_guard<std::recursive_mutex> guard(app->dataLock);
    KLConfig& config = app->config;
    Taken taken;
    // Kept within 1 ... INT_MAX - 1, so that the next number is always a number.
    if (config.kNum < 1 || config.kNum == INT_MAX)
        config.kNum = 1;
    taken.number = config.kNum;
    config.kNum = taken.number + 1;
    // A configuration left as it was found at start (unreadable, or damaged with no copy
    // kept) is not written over: the number is then not recorded, and the form says so.
    taken.kept = app->MayWriteConfig() && config.SaveToFile();
    taken.text = numer_korekty::Numer(config.kFmt, taken.number, year);
    return taken;
}

void GiveBack(KalmenoApp* app, int number) {
    std::lock_guard<std::recursive_mutex> guard(app->dataLock);
    KLConfig& config = app->config;
    if (config.kNum != number + 1)
        return;
    config.kNum = number;
    if (app->MayWriteConfig())
        config.SaveToFile();
}

} // namespace korekta_numer

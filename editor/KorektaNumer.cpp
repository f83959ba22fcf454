/*
 * Takes correction numbers from the application object and writes them out by the configured
 * format; an unused number goes back the same way.
 */
#include "editor/KorektaNumer.h"

#include "core/KalmenoApp.h"
#include "invoice/NumerKorekty.h"

#include <mutex>

namespace korekta_numer {

Taken Take(KalmenoApp* app, int year) {
    const KalmenoApp::TakenNumber taken = app->TakeCorrectionNumber();
    Taken result;
    result.number = taken.number;
    result.kept = taken.recorded;
    result.why = taken.why;
    if (taken.number == 0)
        return result;
    KLString format;
    {
        // The configuration is shared, so the format is read under the data lock.
        std::lock_guard<std::recursive_mutex> guard(app->dataLock);
        format = app->config.kFmt;
    }
    result.text = numer_korekty::Numer(format, taken.number, year);
    return result;
}

void GiveBack(KalmenoApp* app, int number) {
    app->GiveBackCorrectionNumber(number);
}

} // namespace korekta_numer

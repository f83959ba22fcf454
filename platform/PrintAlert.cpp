#include "platform/PrintAlert.h"

#include "platform/BAlert.h"
#include "platform/BApplication.h"
#include "platform/Toolkit.h"

namespace platform {

void ShowPrintAlert(const std::string& reason) {
    // Once the program is ending there is nobody left to read it.
    if (!HasToolkitThread() || be_app == nullptr || be_app->IsQuitting())
        return;
    BAlert* alert = new BAlert("Drukowanie", reason.c_str(), "OK", nullptr, nullptr,
                               B_WIDTH_AS_USUAL, B_STOP_ALERT);
    // Nothing waits for the answer: the print that failed is over either way.
    alert->Go(nullptr);
}

} // namespace platform

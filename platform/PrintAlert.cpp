#include "platform/PrintAlert.h"

#include "platform/BAlert.h"
#include "platform/Toolkit.h"

namespace platform {

void ShowPrintAlert(const std::string& reason) {
    if (!HasToolkitThread())
        return;
    BAlert* alert = new BAlert("Drukowanie", reason.c_str(), "OK", nullptr, nullptr,
                               B_WIDTH_AS_USUAL, B_STOP_ALERT);
    alert->Go();
}

} // namespace platform

#pragma once

#include <string>

namespace platform {

// Tells the user, in an alert titled "Drukowanie", why a print did not happen; returns once
// the alert is up, without waiting for its "OK" (it may come from the printing thread).
// Without a running application (printing from the command line) nothing is shown: the
// caller reports the reason itself.
void ShowPrintAlert(const std::string& reason);

} // namespace platform

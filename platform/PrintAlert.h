#pragma once

#include <string>

namespace platform {

// Tells the user, in an alert titled "Drukowanie", why a print did not happen; waits for
// "OK". Without a running application (printing from the command line) nothing is shown:
// the caller reports the reason itself.
void ShowPrintAlert(const std::string& reason);

} // namespace platform

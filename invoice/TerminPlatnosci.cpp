#include "invoice/TerminPlatnosci.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool CzytajTerminPlatnosci(const char* text, int& days) {
    if (text == nullptr)
        return false;
    const char* at = text;
    while (IsBlank(*at))
        ++at;
    int value = 0;
    const char* digits = at;
    // Counting stops past the limit, so no text of digits can overflow.
    while (*at >= '0' && *at <= '9' && value <= MaxDniTerminu) {
        value = value * 10 + (*at - '0');
        ++at;
    }
    if (at == digits || value > MaxDniTerminu)
        return false;
    while (IsBlank(*at))
        ++at;
    if (*at != '\0')
        return false;
    days = value;
    return true;
}

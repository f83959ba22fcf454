#include "data/Nip.h"

namespace nip {

bool TenDigits(const char* text, std::string& digits) {
    digits.clear();
    if (text == nullptr)
        return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '-')
            continue;
        if (*p < '0' || *p > '9' || digits.size() == 10)
            return false;
        digits.push_back(*p);
    }
    return digits.size() == 10;
}

bool CheckDigitValid(const std::string& digits) {
    static const int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    if (digits.size() != 10)
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * (digits[i] - '0');
    const int check = sum % 11;
    return check != 10 && check == digits[9] - '0';
}

bool LooksMistyped(const char* text) {
    std::string digits;
    return TenDigits(text, digits) && !CheckDigitValid(digits);
}

} // namespace nip

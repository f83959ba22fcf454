#include "data/Nip.h"

#include <cstring>
#include <vector>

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

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters make words; bytes of other scripts (Polish letters in UTF-8) count as letters, so
// that "Nr konta" or "Wpis w KRS" is a word and never a label of the NIP.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Between a word and its number: "NIP: 123", "tel. 58", "PL-123".
bool IsLabelGap(char c) {
    return c == ' ' || c == '\t' || c == ':' || c == '.' || c == '-';
}

// Inside one number: "123-456-32-18", "123 456 32 18", "123.456.32.18".
bool IsRunSeparator(char c) {
    return c == ' ' || c == '-' || c == '.';
}

// Words after which a number is the NIP: the word itself, the country prefix of a VAT
// number, "VAT" ("NIP/VAT: ...") and "nr" ("NIP nr ...").
bool NamesTheNip(const std::string& word) {
    static const char* const words[] = {"nip", "pl", "vat", "nr"};
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

struct Run {
    std::string digits;
    bool named = false; // after a word naming the NIP
};

bool OfNoTaxOffice(const std::string& digits) {
    return digits[0] == '0' || (digits[1] == '0' && digits[2] == '0');
}

} // namespace

Reading Read(const char* text, size_t length) {
    Reading reading;
    if (text == nullptr)
        return reading;
    bool anyDigit = false;
    std::vector<Run> candidates;
    std::string word;        // the last word, in lower case
    bool wordLabels = false; // nothing but label gaps since the word ended
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (IsLetter(c)) {
            if (i == 0 || !IsLetter(text[i - 1]))
                word.clear();
            word.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
            wordLabels = true;
            ++i;
            continue;
        }
        if (IsDigit(c)) {
            anyDigit = true;
            Run run;
            run.named = wordLabels && NamesTheNip(word);
            const bool otherWord = wordLabels && !word.empty() && !run.named;
            size_t end = i;
            for (size_t j = i; j < length; ++j) {
                if (IsDigit(text[j])) {
                    run.digits.push_back(text[j]);
                    end = j + 1;
                } else if (!IsRunSeparator(text[j])) {
                    break;
                }
            }
            if (!otherWord)
                candidates.push_back(run);
            i = end;
            word.clear();
            wordLabels = false;
            continue;
        }
        if (!IsLabelGap(c)) {
            word.clear();
            wordLabels = false;
        }
        ++i;
    }

    if (!anyDigit)
        return reading;
    reading.state = State::NotNip;
    const Run* chosen = nullptr;
    for (const Run& run : candidates) {
        if (run.digits.size() != 10) {
            // "NIP 12345": the number the text calls a NIP is none.
            if (run.named)
                return reading;
            continue;
        }
        if (!CheckDigitValid(run.digits)) {
            reading.state = State::Mistyped;
            return reading;
        }
        if (chosen == nullptr || (run.named && !chosen->named))
            chosen = &run;
    }
    if (chosen == nullptr)
        return reading;
    if (OfNoTaxOffice(chosen->digits)) {
        reading.state = State::Impossible;
        return reading;
    }
    reading.state = State::Valid;
    reading.digits = chosen->digits;
    return reading;
}

Reading Read(const std::string& text) {
    return Read(text.data(), text.size());
}

const char* Problem(State state) {
    switch (state) {
    case State::Missing:
        return "brak numeru NIP";
    case State::NotNip:
        return "to nie jest numer NIP (10 cyfr)";
    case State::Mistyped:
        return "błędna cyfra kontrolna";
    case State::Impossible:
        return "nie ma takiego numeru NIP";
    case State::Valid:
        break;
    }
    return "";
}

const char* Mark(State state) {
    switch (state) {
    case State::NotNip:
        return "to nie jest numer NIP (10 cyfr)";
    case State::Mistyped:
        return "błędna cyfra kontrolna NIP";
    case State::Impossible:
        return "nie ma takiego numeru NIP";
    case State::Missing:
    case State::Valid:
        break;
    }
    return "";
}

} // namespace nip

/*
 * Turns the raw bytes of KSeF's answers into plain structs, or into a Failure when a required
 * field is missing or of the wrong type. The JSON readers start with Parse, which bounds size and
 * depth, and then pick fields through Member, String and Integer, which report a bad field by
 * their return value. Optional fields that cannot be read keep their defaults. Receipts are XML
 * and are just checked, while ErrorAnswer makes a Failure out of whatever body came with an error
 * status. Nothing is kept between calls.
 */
#include "ksef/net/KsefAnswers.h"

#include "ksef/net/Handles.h"
#include "ksef/net/KsefCrypto.h"

#include <libxml/parser.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace ksefanswers {

namespace {

using Json = nlohmann::json;

// KSeF's answers are a few levels deep; anything deeper is not one of them, and refusing it
// early keeps a hostile answer from costing stack or memory.
constexpr int kMaxDepth = 16;

// Marked transient, though KsefClient reads a body after Call has returned, so a failure made here
// does not itself cause a repeat.
Failure NotUnderstood(const char* what) {
    Failure failure;
    failure.message =
        "Odpowiedź KSeF jest niezrozumiała (" + std::string(what) + "). Spróbuj ponownie później.";
    failure.detail = std::string("niezrozumiała odpowiedź: ") + what;
    failure.transient = true;
    return failure;
}

// False for an oversized, malformed or too deeply nested body. Parsing runs with exceptions turned
// off, so broken JSON shows up as a discarded value.
bool Parse(std::string_view body, Json& json) {
    if (body.size() > kMaxAnswer)
        return false;
    // A callback that returns false drops a value without making the parse fail. The flag is what
    // tells an answer with its deep part cut out from a complete one.
    bool tooDeep = false;
    Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    json = Json::parse(body.begin(), body.end(), limit, false);
    return !tooDeep && !json.is_discarded();
}

// Null both for a missing name and for something that is not an object, so lookups can be chained
// without checking the type first. The pointer leads into `object` and lasts no longer than it. A
// JSON null counts as found and is turned away by the type checks of the callers.
const Json* Member(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Text over the limit is refused, not cut. `value` is written on success alone, which lets callers
// ignore the result for optional fields and keep what was there.
bool String(const Json& object, const char* name, std::string& value, size_t maxLength = 8192) {
    const Json* member = Member(object, name);
    if (!member || !member->is_string())
        return false;
    const std::string& text = member->get_ref<const std::string&>();
    if (text.size() > maxLength)
        return false;
    value = text;
    return true;
}

// Accepts a JSON integer and nothing that merely looks like one: 200 passes, while 200.0 and "200"
// do not.
bool Integer(const Json& object, const char* name, long long& value) {
    const Json* member = Member(object, name);
    if (!member || !member->is_number_integer())
        return false;
    value = member->get<long long>();
    return true;
}

// A token object {"token": "...", "validUntil": "..."} under `name`.
bool Token(const Json& object, const char* name, std::string& token) {
    // An empty token is refused here, so a login cannot seem to succeed and then send no
    // authorization.
    const Json* member = Member(object, name);
    return member && String(*member, "token", token, 16384) && !token.empty();
}

// The code alone is required, since callers decide by it; the description and details are texts
// for the user.
bool Status(const Json& object, StatusInfo& status) {
    const Json* member = Member(object, "status");
    long long code = 0;
    if (!member || !Integer(*member, "code", code))
        return false;
    status.code = long(code);
    String(*member, "description", status.description);
    // Keeps at most 32 lines of at most 2048 bytes, and skips entries that are not strings.
    if (const Json* details = Member(*member, "details"); details && details->is_array())
        for (const Json& line : *details)
            if (line.is_string() && status.details.size() < 32)
                status.details.push_back(line.get<std::string>().substr(0, 2048));
    return true;
}

// Reads exactly `count` digits, leading zeros allowed ("09" is 9). It gives -1 when the range runs
// past the end or holds another character, a value no real number here can have.
int Digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

bool ParseTime(std::string_view text, std::time_t& time) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
              second = Digits(text, 17, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return false;
    // The fraction starts right after the seconds, at index 19. Its digits are skipped, so the
    // time is cut to the whole second, not rounded.
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    long offset = 0;
    // The zone must end the text; a time without one is refused, because it could not be placed in
    // UTC.
    if (at < text.size() && text[at] == 'Z' && at + 1 == text.size()) {
        offset = 0;
    } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') &&
               text[at + 3] == ':') {
        const int oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return false;
        // The offset is how far local time is ahead of UTC, so it is subtracted at the end: 12:24
        // at +02:00 has an offset of 7200 and means 10:24 UTC.
        offset = (oh * 3600L + om * 60L) * (text[at] == '-' ? -1 : 1);
    } else {
        return false;
    }
    // Days from the civil date (Howard Hinnant's algorithm), so no time zone is involved.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    // For 2025-09-18, y is 2025, era 5 and yoe 25. September is month 6 from March, so doy is 184
    // + 17 = 201 and doe is 9125 + 6 + 201 = 9332.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in 400 years, and 719468 the days from 0000-03-01 to 1970-01-01. The
    // example goes on as 730485 + 9332 - 719468 = 20349 days, so 12:24:16Z on that day is
    // 1758198256.
    const long long days = era * 146097LL + doe - 719468;
    time = std::time_t(days * 86400 + hour * 3600 + minute * 60 + second - offset);
    return true;
}

// The answer is a bare array, of which at most 64 usable entries are kept.
Result<std::vector<PublicKey>> ParsePublicKeys(std::string_view body) {
    Json json;
    if (!Parse(body, json) || !json.is_array())
        return NotUnderstood("lista kluczy publicznych");
    std::vector<PublicKey> keys;
    for (const Json& item : json) {
        if (keys.size() >= 64)
            break;
        PublicKey key;
        std::string certificate, from, to;
        // The parts are read straight into `key`, which is dropped whole if one of them fails, so
        // a half-filled key does not reach the list.
        if (!String(item, "certificate", certificate, 65536) ||
            !String(item, "publicKeyId", key.publicKeyId, 128) ||
            !String(item, "validFrom", from) || !String(item, "validTo", to) ||
            !ParseTime(from, key.validFrom) || !ParseTime(to, key.validTo) ||
            !ksefcrypto::FromBase64(certificate, key.certificateDer))
            continue; // one unreadable entry does not spoil the others
        if (const Json* usage = Member(item, "usage"); usage && usage->is_array())
            for (const Json& use : *usage) {
                // Comparing with a JSON value that is not a string is simply false. A key may have
                // both uses; one with neither stays in the list, but ChooseKey passes over it.
                if (use == "KsefTokenEncryption")
                    key.forToken = true;
                if (use == "SymmetricKeyEncryption")
                    key.forSymmetricKey = true;
            }
        keys.push_back(std::move(key));
    }
    // An empty list is a failure, so KsefClient's stored keys are not replaced by nothing.
    if (keys.empty())
        return NotUnderstood("brak kluczy publicznych");
    return keys;
}

// The result points into `keys` and is void once that vector is changed or replaced.
const PublicKey* ChooseKey(const std::vector<PublicKey>& keys, bool forToken, std::time_t now) {
    const PublicKey* best = nullptr;
    for (const PublicKey& key : keys) {
        if (!(forToken ? key.forToken : key.forSymmetricKey))
            continue;
        // The start is included and the end is not: a key valid from 100 to 200 serves at 100 and
        // no longer at 200.
        if (key.validFrom > now || key.validTo <= now)
            continue;
        // When keys overlap, the newer one wins; of two with the same start, the first in the list
        // stays.
        if (!best || key.validFrom > best->validFrom)
            best = &key;
    }
    return best;
}

// The timestamp is required because Login encrypts it together with the KSeF token.
Result<Challenge> ParseChallenge(std::string_view body) {
    Json json;
    Challenge challenge;
    if (!Parse(body, json) || !String(json, "challenge", challenge.challenge, 64) ||
        challenge.challenge.empty() || !Integer(json, "timestampMs", challenge.timestampMs) ||
        challenge.timestampMs <= 0)
        return NotUnderstood("wyzwanie logowania");
    return challenge;
}

Result<AuthInit> ParseAuthInit(std::string_view body) {
    Json json;
    AuthInit init;
    if (!Parse(body, json) || !String(json, "referenceNumber", init.referenceNumber, 64) ||
        init.referenceNumber.empty() ||
        !Token(json, "authenticationToken", init.authenticationToken))
        return NotUnderstood("początek logowania");
    return init;
}

Result<StatusInfo> ParseAuthStatus(std::string_view body) {
    Json json;
    StatusInfo status;
    if (!Parse(body, json) || !Status(json, status))
        return NotUnderstood("stan logowania");
    return status;
}

// Without withRefresh a refresh token in the answer is not even looked at, and the one the client
// holds stays in use.
Result<Tokens> ParseTokens(std::string_view body, bool withRefresh) {
    Json json;
    Tokens tokens;
    if (!Parse(body, json) || !Token(json, "accessToken", tokens.accessToken) ||
        (withRefresh && !Token(json, "refreshToken", tokens.refreshToken)))
        return NotUnderstood("tokeny dostępu");
    return tokens;
}

Result<std::string> ParseReferenceNumber(std::string_view body) {
    Json json;
    std::string reference;
    if (!Parse(body, json) || !String(json, "referenceNumber", reference, 64) || reference.empty())
        return NotUnderstood("numer referencyjny");
    // It goes into addresses: only the characters KSeF's numbers are made of.
    for (char c : reference)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-'))
            return NotUnderstood("numer referencyjny");
    return reference;
}

// Needs the status and nothing more: an invoice still being processed may have no number yet, and
// then ksefNumber stays empty.
Result<InvoiceStatus> ParseInvoiceStatus(std::string_view body) {
    Json json;
    InvoiceStatus invoice;
    if (!Parse(body, json) || !Status(json, invoice.status))
        return NotUnderstood("stan faktury");
    String(json, "ksefNumber", invoice.ksefNumber, 64);
    // The extensions lie inside the status object, not beside it.
    if (const Json* status = Member(json, "status"))
        if (const Json* extensions = Member(*status, "extensions")) {
            String(*extensions, "originalKsefNumber", invoice.originalKsefNumber, 64);
            String(*extensions, "originalSessionReferenceNumber", invoice.originalSession, 64);
        }
    return invoice;
}

// Tests the bytes and changes nothing; the caller keeps the body it passed in. The size test comes
// first, which also keeps the cast to int below in range.
Result<Done> CheckUpo(std::string_view body) {
    if (body.empty() || body.size() > kMaxUpo)
        return NotUnderstood("UPO: rozmiar");
    // No network, no entities, no DTD: a receipt is plain data.
    XmlDoc document(xmlReadMemory(body.data(), int(body.size()), "upo.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document)
        return NotUnderstood("UPO: to nie jest dokument XML");
    // libxml2 creates an internal subset for any DOCTYPE, even an empty one, so this catches each
    // document that declares a type.
    if (document->intSubset || document->extSubset)
        return NotUnderstood("UPO: dokument z deklaracją typu");
    if (!xmlDocGetRootElement(document.get()))
        return NotUnderstood("UPO: pusty dokument");
    return Done{};
}

// Works for any body: if it is not JSON, such as a proxy's HTML page, the failure is built from
// the HTTP status alone.
Failure ErrorAnswer(long status, std::string_view body) {
    Failure failure;
    failure.status = status;
    // Too many requests, a server error and a request timeout may pass by themselves; other
    // statuses are final. KsefClient::Call hands this on to RetryDelay.
    failure.transient = status == 429 || status >= 500 || status == 408;
    std::string description;
    std::string details;
    Json json;
    if (Parse(body, json)) {
        long long code = 0;
        // ExceptionResponse: {"exception": {"exceptionDetailList": [{...}]}}
        if (const Json* exception = Member(json, "exception"))
            if (const Json* list = Member(*exception, "exceptionDetailList");
                list && list->is_array() && !list->empty()) {
                // The first entry alone gives the code and description. KsefClient compares this
                // code to notice a withdrawn key.
                const Json& first = (*list)[0];
                if (Integer(first, "exceptionCode", code))
                    failure.code = long(code);
                String(first, "exceptionDescription", description);
                if (const Json* more = Member(first, "details"); more && more->is_array())
                    for (const Json& line : *more)
                        if (line.is_string())
                            details += (details.empty() ? "" : "; ") + line.get<std::string>();
            }
        // Problem details: {"errors": [{"code": ..., "description": ...}], "detail": ...}
        if (failure.code == 0)
            if (const Json* errors = Member(json, "errors");
                errors && errors->is_array() && !errors->empty()) {
                if (Integer((*errors)[0], "code", code))
                    failure.code = long(code);
                String((*errors)[0], "description", description);
            }
        if (description.empty())
            String(json, "detail", description);
        if (description.empty())
            if (const Json* statusObject = Member(json, "status"))
                String(*statusObject, "description", description);
    }
    // The server's text is cut here so that a long one does not flood the message.
    description = description.substr(0, 1024);
    details = details.substr(0, 1024);
    char head[96];
    if (failure.code != 0)
        std::snprintf(head, sizeof head, "KSeF odmówił (HTTP %ld, kod %ld)", status, failure.code);
    else
        std::snprintf(head, sizeof head, "KSeF odmówił (HTTP %ld)", status);
    // With status 400, code 21470, description "X" and details "Y" the message reads "KSeF odmówił
    // (HTTP 400, kod 21470): X (Y)".
    failure.message = head;
    if (!description.empty())
        failure.message += ": " + description;
    if (!details.empty())
        failure.message += " (" + details + ")";
    // For 429 and 5xx the user gets plain advice in place of the server's words; the description
    // is still kept in the detail below.
    if (status == 429)
        failure.message = "KSeF przyjmuje teraz za dużo zapytań (HTTP 429). Spróbuj ponownie za "
                          "chwilę.";
    else if (status >= 500)
        failure.message = std::string(head) + ": usługa KSeF chwilowo nie działa. Spróbuj "
                                              "ponownie później.";
    failure.detail = std::string(head) + (description.empty() ? "" : ": " + description);
    return failure;
}

} // namespace ksefanswers

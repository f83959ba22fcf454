// KSeF's answers as the client reads them, from arbitrary bytes: the first byte picks the
// reader, the rest is the answer. Every reader either refuses with a message or gives what
// its answer must hold; none crashes, reads past its bytes or throws.
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "FuzzFile.h"
#include "ksef/net/KsefAnswers.h"
#include "ksef/net/KsefNumer.h"

using namespace ksefanswers;

namespace {

// Looks only at failures, which must carry a message; a success passes, so a case that expects
// something of the value checks it itself.
template <typename T> void Refused(const Result<T>& result) {
    if (Failed(result))
        FUZZ_CHECK(!FailureOf(result).message.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // A one-byte input gives an empty body, which the readers must also take.
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Remainder 8 falls to the default, so a first byte of 17 tests the error answer; a new case
    // needs a larger divisor.
    switch (data[0] % 9) {
    case 0: {
        Result<std::vector<PublicKey>> keys = ParsePublicKeys(body);
        Refused(keys);
        if (!Failed(keys)) {
            FUZZ_CHECK(!ValueOf(keys).empty());
            // Null is accepted, since the list may hold no key that suits; a key that is chosen
            // must be one for tokens.
            const PublicKey* key = ChooseKey(ValueOf(keys), true, std::time(nullptr));
            FUZZ_CHECK(!key || key->forToken);
        }
        break;
    }
    case 1: {
        Result<Challenge> challenge = ParseChallenge(body);
        Refused(challenge);
        if (!Failed(challenge))
            FUZZ_CHECK(!ValueOf(challenge).challenge.empty() && ValueOf(challenge).timestampMs > 0);
        break;
    }
    case 2: {
        Result<AuthInit> init = ParseAuthInit(body);
        Refused(init);
        if (!Failed(init))
            FUZZ_CHECK(!ValueOf(init).authenticationToken.empty());
        break;
    }
    case 3:
        Refused(ParseAuthStatus(body));
        break;
    case 4: {
        Result<Tokens> tokens = ParseTokens(body, true);
        Refused(tokens);
        if (!Failed(tokens))
            FUZZ_CHECK(!ValueOf(tokens).refreshToken.empty());
        break;
    }
    case 5: {
        Result<std::string> reference = ParseReferenceNumber(body);
        Refused(reference);
        // None of these characters may get through: in a URL path they could change which resource
        // is addressed.
        if (!Failed(reference))
            for (char c : ValueOf(reference))
                FUZZ_CHECK(c != '/' && c != '?' && c != '%' && c != '.');
        break;
    }
    case 6:
        Refused(ParseInvoiceStatus(body));
        // The verdict is not checked; the call only has to survive arbitrary text.
        ksefnumer::Valid(body);
        break;
    case 7:
        Refused(CheckUpo(body));
        break;
    default: {
        // The status runs from 400 to 599 with the input's length, first byte included: 250 bytes
        // give 450.
        const Failure failure = ErrorAnswer(400 + long(size % 200), body);
        FUZZ_CHECK(!failure.message.empty() && failure.message.size() < 4096);
        std::time_t time = 0;
        ParseTime(body, time);
        break;
    }
    }
    return 0;
}

// The tagged data file reader on its own: words and texts read in the order the input's words
// ask for, never outside the body.
#include <cstring>

#include "FuzzFile.h"
#include "FuzzMagic.h"
#include "data/DataLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DataLoader loader;
    if (!loader.LoadFromMemory(InputMagic(data, size), data, size)) {
        FUZZ_CHECK(loader.state != FileState::Loaded && loader.length == 0);
        return 0;
    }
    FUZZ_CHECK(loader.state == FileState::Loaded);
    FUZZ_CHECK(loader.buffer != nullptr);
    FUZZ_CHECK(loader.length >= 0 && 12 + std::size_t(loader.length) <= size);
    // A loader that passes over the texts moves exactly as the one that reads them.
    DataLoader skipping;
    skipping.ReadPartOf(loader, 0);
    skipping.skipTexts = true;
    while (loader.position < loader.length) {
        const int before = loader.position;
        // An odd word announces a text, as a tag does in the program's files.
        const unsigned word = loader.GetDword();
        FUZZ_CHECK(skipping.GetDword() == word);
        if (word & 1) {
            const KLString text = loader.GetString();
            FUZZ_CHECK(text.length >= 0 && std::strlen(text.data) == std::size_t(text.length));
            KLString untouched("x");
            skipping.GetString(untouched);
            FUZZ_CHECK(untouched.length == 1 && untouched.data[0] == 'x');
        }
        FUZZ_CHECK(loader.position > before && loader.position <= loader.length);
        FUZZ_CHECK(skipping.position == loader.position && skipping.pastEnd == loader.pastEnd);
    }
    // Past the end every read gives nothing and stays at the end.
    FUZZ_CHECK(loader.GetDword() == 0 && loader.GetString().length == 0);
    FUZZ_CHECK(loader.position == loader.length);
    return 0;
}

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
    while (loader.position < loader.length) {
        const int before = loader.position;
        // An odd word announces a text, as a tag does in the program's files.
        if (loader.GetDword() & 1) {
            const KLString text = loader.GetString();
            FUZZ_CHECK(text.length >= 0 && std::strlen(text.data) == std::size_t(text.length));
        }
        FUZZ_CHECK(loader.position > before && loader.position <= loader.length);
    }
    // Past the end every read gives nothing and stays at the end.
    FUZZ_CHECK(loader.GetDword() == 0 && loader.GetString().length == 0);
    FUZZ_CHECK(loader.position == loader.length);
    return 0;
}

// The configuration file; a configuration that loaded whole is written again and loads to
// the same settings.
#include "FuzzFile.h"
#include "core/KLConfig.h"

namespace {

bool Same(const KLConfig& a, const KLConfig& b) {
    return a.fNum == b.fNum && a.sNaz == b.sNaz && a.sAdr == b.sAdr && a.sKdP == b.sKdP &&
           a.sMia == b.sMia && a.sNID == b.sNID && a.sBnk == b.sBnk && a.sKnt == b.sKnt &&
           a.fMie == b.fMie && a.dTow == b.dTow && a.dKon == b.dKon && a.dKod == b.dKod &&
           a.uKod == b.uKod;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzFile("config.dat", data, size);
    KLConfig config;
    if (!config.LoadFromFile(path.c_str()))
        return 0;
    const std::string again = FuzzPath("again.dat");
    FUZZ_CHECK(config.SaveToFile(again.c_str()));
    KLConfig back;
    FUZZ_CHECK(back.LoadFromFile(again.c_str()));
    FUZZ_CHECK(Same(config, back));
    return 0;
}

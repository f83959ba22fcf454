// The configuration file; a configuration that loaded whole is written again and loads to
// the same settings. In memory, through the same code as the file.
#include <string>

#include "FuzzFile.h"
#include "core/KLConfig.h"
#include "data/DataSaver.h"

namespace {

bool Same(const KLConfig& a, const KLConfig& b) {
    return a.fNum == b.fNum && a.sNaz == b.sNaz && a.sAdr == b.sAdr && a.sKdP == b.sKdP &&
           a.sMia == b.sMia && a.sNID == b.sNID && a.sBnk == b.sBnk && a.sKnt == b.sKnt &&
           a.fMie == b.fMie && a.dTow == b.dTow && a.dKon == b.dKon && a.dKod == b.dKod &&
           a.uKod == b.uKod;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KLConfig config;
    if (config.ReadFromMemory(data, size) != FileState::Loaded)
        return 0;
    DataSaver saver;
    config.SaveTo(saver);
    std::string again;
    FUZZ_CHECK(saver.SaveToMemory(KLConfig::Magic, KLConfig::Version, again));
    KLConfig back;
    FUZZ_CHECK(back.ReadFromMemory(again.data(), again.size()) == FileState::Loaded);
    FUZZ_CHECK(Same(config, back));
    return 0;
}

// Makes the data folder ".kalmeno" of the working directory ready to send to a local KSeF
// test server: the seller's configuration (the server's NIP), the KSeF settings pointing at
// the server through its own authority, and its KSeF token.
// Usage: KsefDataFolder SERVER.json

#include "core/KLConfig.h"
#include "ksef/net/KsefUstawienia.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json info = nlohmann::json::parse(text.str(), nullptr, false);
    if (!info.is_object())
        return 1;
    ::mkdir(".kalmeno", 0700);
    KLConfig config;
    config.sNaz = "Firma Kowalski";
    config.sAdr = "ul. Dluga 5";
    config.sKdP = "30-001";
    config.sMia = "Krakow";
    config.sNID = KLString(info["nip"].get<std::string>().c_str());
    config.sBnk = "PKO BP";
    config.sKnt = "12 3456 7890 1234 5678 9012 3456";
    config.fMie = "Krakow";
    KsefUstawienia settings;
    settings.addresses[0] = info["url"].get<std::string>();
    settings.caFile = info["caFile"].get<std::string>();
    settings.timeoutMs = 10000;
    int error = 0;
    if (!config.SaveToFile(".kalmeno/config.dat") ||
        !settings.Save(KsefUstawienia::PathIn(".kalmeno"), error) ||
        !KsefUstawienia::SaveToken(KsefUstawienia::TokenPathIn(".kalmeno"),
                                   Secret(info["ksefToken"].get<std::string>()), error)) {
        std::cerr << "cannot write the data folder\n";
        return 1;
    }
    return 0;
}

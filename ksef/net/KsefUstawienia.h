#pragma once

#include "core/Failure.h"
#include "data/DataIO.h"
#include "ksef/net/KsefClient.h"
#include "ksef/net/Secret.h"

#include <string>

// The KSeF settings of this data folder, in ".kalmeno/ksef/ustawienia.dat" (tagged, magic
// "KSUS"): the environment and its three editable addresses, the login method and the
// certificate's files. The KSeF token is not here: it lives in ".kalmeno/ksef/token", a file
// its owner alone may read, and is only ever read into a Secret. The key's password is kept
// nowhere but in memory.
class KsefUstawienia {
public:
    static constexpr unsigned Magic = Tag("KSUS");
    static constexpr unsigned Version = 1;
    static constexpr int kEnvironments = 3;
    static constexpr const char* kNames[kEnvironments] = {"Testowe", "Przedprodukcyjne (demo)",
                                                          "Produkcyjne"};
    static constexpr const char* kDefaultAddresses[kEnvironments] = {
        "https://api-test.ksef.mf.gov.pl/v2", "https://api-demo.ksef.mf.gov.pl/v2",
        "https://api.ksef.mf.gov.pl/v2"};

    KsefUstawienia();

    static std::string PathIn(const std::string& dataDir) {
        return dataDir + "/ksef/ustawienia.dat";
    }
    static std::string TokenPathIn(const std::string& dataDir) { return dataDir + "/ksef/token"; }

    FileState Load(const std::string& path);
    bool Save(const std::string& path, int& error) const;

    // The token file: written with permissions 0600 (in a folder of mode 0700), read back into
    // a Secret. A token file others may read is narrowed to its owner before it is read.
    static bool SaveToken(const std::string& path, const Secret& token, int& error);
    [[nodiscard]] static Result<Secret> LoadToken(const std::string& path);
    // "••••••••" and the last four characters: what the settings show of a token.
    static std::string Masked(const Secret& token);

    const char* EnvironmentName() const { return kNames[environment]; }
    const std::string& Address() const { return addresses[environment]; }
    KsefConnection Connection() const;

    int environment = 0; // index into kNames; the test environment until the user chooses
    std::string addresses[kEnvironments];
    bool withCertificate = false; // else the KSeF token
    std::string certificateFile;
    std::string keyFile;
    // The Offline KSeF certificate and its key, which sign KOD II of invoices issued while
    // KSeF cannot be reached (an Authentication certificate may not).
    std::string offlineCertificateFile;
    std::string offlineKeyFile;
    // Not shown in the window: the tests' own authority for their local server, and shorter
    // limits for them. The program itself always trusts the system's store.
    std::string caFile;
    long timeoutMs = 60000;
    long waitMs = 120000; // how long KSeF's decision on an invoice is waited for
    long retryFirstMs = 500;
};

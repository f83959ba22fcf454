#pragma once

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Keys and certificates made for one test by the openssl command, an implementation that is
// not the program's: the oracle that decrypts what the client encrypted and the signer's
// certificates.
inline bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// "<name>.key" (PKCS#8, encrypted with `password` when it is not empty) and "<name>.pem",
// a self-signed certificate with the seller's NIP in its subject, as the test environment
// allows. `kind`: "rsa" or "ec".
inline bool MakeCertificate(const TempDir& dir, const std::string& name, const std::string& kind,
                            const std::string& password = {}) {
    const std::string key = dir.File(name + ".plain.key");
    const std::string algorithm = kind == "ec" ? "-algorithm EC -pkeyopt ec_paramgen_curve:P-256"
                                               : "-algorithm RSA -pkeyopt rsa_keygen_bits:2048";
    if (!Shell("openssl genpkey " + algorithm + " -out " + key) ||
        !Shell("openssl req -new -x509 -key " + key +
               " -days 30 -subj "
               "'/CN=Jan Kowalski/SN=Kowalski/GN=Jan/serialNumber=TINPL-5260250274/C=PL' -out " +
               dir.File(name + ".pem")))
        return false;
    if (password.empty())
        return Shell("cp " + key + " " + dir.File(name + ".key"));
    return Shell("openssl pkcs8 -topk8 -v2 aes-256-cbc -in " + key + " -out " +
                 dir.File(name + ".key") + " -passout 'pass:" + password + "'");
}

/*
 * Builds the verification links of a printed invoice from the KSeF state stored beside it. The
 * state's frozen document is checked against its stored hash, and the seller's number and the date
 * are then read from that document, so the first link describes what was frozen rather than the
 * invoice file. An invoice not issued online also gets a second link, signed with the key named in
 * the settings. Success with empty codes means there is nothing to print; false comes with a
 * message in `problem`.
 */
#include "print/KodyKsef.h"

#include "ksef/net/Handles.h"
#include "ksef/net/KodyQr.h"
#include "ksef/net/KsefCrypto.h"
#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"
#include "ksef/net/Secret.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The text of the first element `name` of the frozen document, whose elements carry no
// namespace prefix (the document's namespace is its default one).
std::string ElementText(const std::string& xml, const char* name) {
    // The tag must match exactly, without attributes: "<P_1>2025-03-01</P_1>" gives "2025-03-01".
    // The text ends at the next "<" and entities stay undecoded.
    const std::string open = std::string("<") + name + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos)
        return {};
    const size_t from = start + open.size();
    const size_t end = xml.find('<', from);
    return end == std::string::npos ? std::string() : xml.substr(from, end - from);
}

// OpenSSL calls this only for an encrypted key. Returning -1 makes the read fail instead of going
// on with an empty password.
int PasswordCallback(char* buffer, int size, int, void* secret) {
    const auto* password = static_cast<const Secret*>(secret);
    if (password == nullptr || password->Reveal().empty() || size <= 0)
        return -1;
    const std::string& text = password->Reveal();
    // OpenSSL takes the length from the return value, so no terminating zero is written.
    const int length = int(std::min(text.size(), size_t(size)));
    std::memcpy(buffer, text.data(), size_t(length));
    return length;
}

// The certificate's serial number in upper-case hexadecimal, as KOD II names it.
std::string Serial(X509* certificate) {
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get_serialNumber(certificate), nullptr);
    if (number == nullptr)
        return {};
    // OpenSSL allocates this string, so it is copied and then released with OPENSSL_free, not free
    // or delete.
    char* hex = BN_bn2hex(number);
    std::string serial = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(number);
    return serial;
}

bool Fail(std::string& problem, const std::string& text) {
    problem = text;
    return false;
}

} // namespace

bool KodyDlaFaktury(const std::string& invoicePath, KodyKsef& kody, std::string& problem,
                    const Secret* keyPassword) {
    kody = KodyKsef();
    problem.clear();
    // ".kalmeno/archiwum/fvat_N.fvt" has its state in ".kalmeno/ksef/fvat_N.ksef".
    const fs::path invoice(invoicePath);
    const fs::path dataDir = invoice.parent_path().parent_path();
    fs::path statePath = dataDir / "ksef" / invoice.filename();
    statePath.replace_extension(".ksef");
    KsefStan stan;
    const FileState read = stan.Load(statePath.string());
    // No state file means no codes and no error, so the invoice prints plain; a file that is there
    // but cannot be loaded is reported.
    if (read == FileState::Missing)
        return true;
    if (read != FileState::Loaded)
        return Fail(problem, "Stan wysyłki faktury do KSeF (" + statePath.string() +
                                 ") jest uszkodzony: wydruk nie ma kodu weryfikacyjnego KSeF.");
    if (!stan.Frozen())
        return true;
    std::string digest;
    // The stored hash is Base64 while Sha256 is compared in its decoded form; the same digest then
    // goes into both links.
    if (!ksefcrypto::FromBase64(stan.hash, digest) || digest != ksefcrypto::Sha256(stan.document))
        return Fail(problem, "Zapamiętany dokument KSeF faktury nie zgadza się ze swoim skrótem: "
                             "wydruk nie ma kodu weryfikacyjnego KSeF.");
    const std::string host = kody_qr::Host(stan.environment);
    const std::string date = kody_qr::DataWLinku(ElementText(stan.document, "P_1"));
    const std::string nip = ElementText(stan.document, "NIP");
    if (host.empty() || date.empty() || nip.empty())
        return Fail(problem, "Z dokumentu KSeF faktury nie da się odczytać środowiska, daty "
                             "wystawienia albo NIP-u sprzedawcy: wydruk nie ma kodu KSeF.");
    // From here on `kody` keeps the first link even when a later step returns false.
    kody.linkI = kody_qr::LinkFaktury(host, nip, date, digest);
    kody.podpisI = stan.ksefNumber.empty() ? "OFFLINE" : stan.ksefNumber;
    if (stan.mode == "online")
        return true;

    // Issued offline: KOD II, signed with the Offline certificate's key.
    KsefUstawienia settings;
    settings.Load(KsefUstawienia::PathIn(dataDir.string()));
    if (settings.offlineCertificateFile.empty() || settings.offlineKeyFile.empty())
        return Fail(problem, "Faktura wystawiona offline wymaga kodu CERTYFIKAT, a w ustawieniach "
                             "KSeF nie wskazano certyfikatu KSeF typu Offline i jego klucza.");
    FILE* certificateFile = std::fopen(settings.offlineCertificateFile.c_str(), "r");
    X509Cert certificate(certificateFile ? PEM_read_X509(certificateFile, nullptr, nullptr, nullptr)
                                         : nullptr);
    if (certificateFile)
        std::fclose(certificateFile);
    FILE* keyFile = std::fopen(settings.offlineKeyFile.c_str(), "r");
    // The const_cast only fits OpenSSL's void* parameter; the callback turns it back to const and
    // just reads it.
    PKey key(keyFile ? PEM_read_PrivateKey(keyFile, nullptr, PasswordCallback,
                                           const_cast<Secret*>(keyPassword))
                     : nullptr);
    if (keyFile)
        std::fclose(keyFile);
    if (!certificate || !key)
        return Fail(problem, "Nie można odczytać certyfikatu KSeF typu Offline albo jego klucza (" +
                                 settings.offlineKeyFile + "): sprawdź pliki i hasło klucza.");
    // The signature covers exactly this path, so the link must be built from the same string. The
    // seller's number fills both number places.
    const std::string path =
        kody_qr::SciezkaCertyfikatu(host, "Nip", nip, nip, Serial(certificate.get()), digest);
    Result<std::string> signature = kody_qr::Podpis(path, key.get());
    if (Failed(signature))
        return Fail(problem, FailureOf(signature).message);
    kody.linkII = kody_qr::LinkCertyfikatu(path, ValueOf(signature));
    return true;
}

/*
 * Builds the login request as a libxml2 tree and signs it with an OpenSSL key.
 * SignAuthTokenRequest loads and matches the certificate and key, digests the bare request, hangs
 * the signature skeleton on it, then fills the remaining empty values from the inside out: the
 * digest of the signed properties first, the signature over SignedInfo second. Each value covers
 * bytes that must not change afterwards, so the order of these steps is part of the result.
 * Canonical supplies the exact bytes to hash or sign, and Sign brings the key's output into the
 * form XML-DSig expects.
 */
#include "ksef/net/XadesSigner.h"

#include "ksef/net/Handles.h"
#include "ksef/net/KsefCrypto.h"
#include "ksef/net/Secret.h"

#include <libxml/c14n.h>
#include <libxml/xmlsave.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kAuthNs = "http://ksef.mf.gov.pl/auth/token/2.0";
constexpr const char* kDsNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kXadesNs = "http://uri.etsi.org/01903/v1.3.2#";
constexpr const char* kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

// A cast without a copy: libxml2 takes unsigned bytes, and expects them to be NUL-terminated
// UTF-8.
const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

Failure SignFailure(const std::string& message, const std::string& detail) {
    Failure failure;
    failure.message = message;
    failure.detail = detail;
    return failure;
}

// A file of 1 MiB (1048576 bytes) or more returns false like an unreadable one, which also keeps
// the int and long size casts of the loaders in range. An empty file passes here and fails later,
// when it is parsed.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return bytes.size() < (1u << 20);
}

// Visible to the canonicalisation: the nodes of `root`'s subtree (a namespace node counts as
// its element's).
int InSubtree(void* root, xmlNodePtr node, xmlNodePtr parent) {
    // A namespace node is really an xmlNs, a different struct with no parent field to follow, so
    // the walk starts at the element that carries it. Attributes and text have a parent and start
    // at themselves.
    xmlNodePtr at = node && node->type != XML_NAMESPACE_DECL ? node : parent;
    for (; at; at = at->parent)
        if (at == root)
            return 1;
    return 0;
}

// Writes the exclusive canonical form, without comments, of `subtree`, or of the whole document
// when it is null. On false, `out` is left as it was.
bool Canonical(xmlDocPtr doc, xmlNodePtr subtree, std::string& out) {
    xmlChar* bytes = nullptr;
    int size = 0;
    if (subtree) {
        xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
        if (!buffer)
            return false;
        // The subtree is canonicalised in place, not copied out, so that a namespace declared on
        // an ancestor is still found. SignedInfo, for example, uses the ds prefix declared on
        // Signature, and its canonical form must carry that declaration itself.
        if (xmlC14NExecute(doc, InSubtree, subtree, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, buffer) <
            0) {
            xmlOutputBufferClose(buffer);
            return false;
        }
        // The content belongs to the buffer and has to be copied before the close frees it.
        out.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                   xmlOutputBufferGetSize(buffer));
        xmlOutputBufferClose(buffer);
        return true;
    }
    size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &bytes);
    if (size < 0)
        return false;
    out.assign(reinterpret_cast<const char*>(bytes), size_t(size));
    xmlFree(bytes);
    return true;
}

// xmlNewTextChild escapes `&` and `<`, which xmlNewChild would not: an issuer named "A & B" stays
// well-formed. An empty text makes an element without content, to hold children or be filled in
// later. The document owns the returned node.
xmlNodePtr Child(xmlNodePtr parent, xmlNsPtr ns, const char* name, const std::string& text = {}) {
    return xmlNewTextChild(parent, ns, X(name), text.empty() ? nullptr : X(text.c_str()));
}

xmlNodePtr Algorithm(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* algorithm) {
    xmlNodePtr node = Child(parent, ns, name);
    xmlNewProp(node, X("Algorithm"), X(algorithm));
    return node;
}

// Prints the name in RFC 2253 form, the most specific part first, such as "CN=Issuer,O=Org,C=PL".
// The characters belong to the BIO, so they are copied into the string before it goes.
std::string IssuerName(X509* certificate) {
    BioHandle bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), X509_get_issuer_name(certificate), 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, size_t(size > 0 ? size : 0));
}

// XML-DSig writes the serial as a decimal integer, so the bytes 01 00 become "256". It goes
// through a BIGNUM because serials of up to 20 bytes do not fit a built-in integer. Both free
// calls accept null.
std::string SerialNumber(X509* certificate) {
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    char* text = number ? BN_bn2dec(number) : nullptr;
    std::string serial = text ? text : "0";
    OPENSSL_free(text);
    BN_free(number);
    return serial;
}

// PEM first, then DER.
X509Cert LoadCertificate(const std::string& bytes) {
    BioHandle bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    X509Cert certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        // Drops the errors of the failed PEM try, so that what is left in OpenSSL's queue for the
        // caller's message comes from the DER try.
        ERR_clear_error();
        const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
        certificate.reset(d2i_X509(nullptr, &cursor, long(bytes.size())));
    }
    return certificate;
}

// Null means that neither form could be read with this passphrase; a wrong password and a file
// that is no key look the same to the caller.
PKey LoadKey(const std::string& bytes, const Secret* password) {
    BioHandle bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    // An empty passphrase rather than OpenSSL's own prompt on the terminal.
    std::string none;
    // With no callback given, OpenSSL takes this argument as a NUL-terminated passphrase. The cast
    // only satisfies the parameter's type.
    void* phrase = const_cast<char*>(password ? password->Reveal().c_str() : none.c_str());
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, phrase));
    if (!key) {
        ERR_clear_error();
        // The PEM try has consumed the first BIO, so the second try needs a fresh one over the
        // same bytes.
        BioHandle der(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
        key.reset(d2i_PKCS8PrivateKey_bio(der.get(), nullptr, nullptr, phrase));
    }
    return key;
}

// The signature value as XML-DSig wants it: RSA as it is, ECDSA as R||S of the curve's size.
bool Sign(EVP_PKEY* key, const std::string& data, std::string& value) {
    DigestContext context(EVP_MD_CTX_new());
    size_t size = 0;
    // The call without an output buffer asks for the largest possible size; the second call signs
    // and sets the real one. A DER-encoded ECDSA signature varies in length, hence the resize
    // after it.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return false;
    std::string der(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return false;
    der.resize(size);
    // An RSA key signs with PKCS#1 v1.5 padding by default, which is what the rsa-sha256
    // identifier in SignedInfo promises.
    if (EVP_PKEY_base_id(key) != EVP_PKEY_EC) {
        value = der;
        return true;
    }
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, long(der.size()));
    if (!signature)
        return false;
    // Bytes of one coordinate, rounded up: P-256 gives (256 + 7) / 8 = 32 and a value of 64 bytes,
    // P-521 gives 66 and 132. R and S are numbers that may come out shorter, so BN_bn2binpad fills
    // each with leading zeros to its fixed half.
    const int half = (EVP_PKEY_bits(key) + 7) / 8;
    value.assign(size_t(2 * half), '\0');
    const bool ok =
        BN_bn2binpad(ECDSA_SIG_get0_r(signature), reinterpret_cast<unsigned char*>(value.data()),
                     half) == half &&
        BN_bn2binpad(ECDSA_SIG_get0_s(signature),
                     reinterpret_cast<unsigned char*>(value.data()) + half, half) == half;
    ECDSA_SIG_free(signature);
    return ok;
}

} // namespace

Result<std::string> SignAuthTokenRequest(const std::string& challenge, const std::string& nip,
                                         const std::string& certificateFile,
                                         const std::string& keyFile, const Secret* password,
                                         std::time_t signingTime) {
    std::string certificateBytes;
    if (!ReadFile(certificateFile, certificateBytes))
        return SignFailure("Nie można odczytać pliku certyfikatu KSeF " + certificateFile + ".",
                           "certyfikat: plik nieczytelny");
    X509Cert certificate = LoadCertificate(certificateBytes);
    if (!certificate)
        return SignFailure("Plik " + certificateFile + " nie zawiera certyfikatu.",
                           "certyfikat: " + ksefcrypto::OpenSslErrors());
    // The raw key file is held in a Secret, so its bytes are wiped on every way out of the
    // function.
    Secret keyBytes;
    {
        std::string bytes;
        if (!ReadFile(keyFile, bytes))
            return SignFailure("Nie można odczytać pliku klucza prywatnego " + keyFile + ".",
                               "klucz: plik nieczytelny");
        keyBytes = Secret(std::move(bytes));
    }
    PKey key = LoadKey(keyBytes.Reveal(), password);
    if (!key) {
        Failure failure = SignFailure("Nie można odczytać klucza prywatnego " + keyFile +
                                          ": złe hasło albo to nie jest klucz.",
                                      "klucz: " + ksefcrypto::OpenSslErrors());
        // Tells the caller to ask for the password again. LoadKey cannot tell the causes apart, so
        // a file that holds no key gets this code too.
        failure.code = kKeyPasswordWrong;
        return failure;
    }
    // Catches a certificate and key from different pairs here, before making a signature that the
    // enclosed certificate could not verify.
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        return SignFailure("Klucz prywatny " + keyFile + " nie pasuje do certyfikatu " +
                               certificateFile + ".",
                           "klucz nie pasuje: " + ksefcrypto::OpenSslErrors());
    // Picks the SignatureMethod below and must agree with the test in Sign, which chooses the
    // encoding of the value.
    const bool ec = EVP_PKEY_base_id(key.get()) == EVP_PKEY_EC;

    XmlDoc doc(xmlNewDoc(X("1.0")));
    // A namespace declaration needs a node to hang on, so the root is made without one, then given
    // the default namespace and put into it.
    xmlNodePtr root = xmlNewDocNode(doc.get(), nullptr, X("AuthTokenRequest"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    xmlNsPtr ns = xmlNewNs(root, X(kAuthNs), nullptr);
    xmlSetNs(root, ns);
    Child(root, ns, "Challenge", challenge);
    Child(Child(root, ns, "ContextIdentifier"), ns, "Nip", nip);
    Child(root, ns, "SubjectIdentifierType", "certificateSubject");

    // The enveloped-signature transform takes the signature away again: the document's
    // digest is that of the document as it is before the signature goes in.
    std::string canonical;
    if (!Canonical(doc.get(), nullptr, canonical))
        return SignFailure("Nie można przygotować podpisu logowania.", "c14n dokumentu");
    const std::string documentDigest = ksefcrypto::Base64(ksefcrypto::Sha256(canonical));

    // The first call only measures. The second moves `out` past what it wrote, which is why it
    // gets a pointer of its own.
    int certificateSize = i2d_X509(certificate.get(), nullptr);
    std::string certificateDer(size_t(certificateSize > 0 ? certificateSize : 0), '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(certificateDer.data());
    if (certificateSize <= 0 || i2d_X509(certificate.get(), &out) != certificateSize)
        return SignFailure("Nie można przygotować podpisu logowania.", "i2d_X509");

    // Until xmlSetNs the new node has the request's namespace, inherited from its parent; its own
    // ds declaration can be added only once it exists.
    xmlNodePtr signature = xmlNewChild(root, nullptr, X("Signature"), nullptr);
    xmlNsPtr ds = xmlNewNs(signature, X(kDsNs), X("ds"));
    xmlSetNs(signature, ds);
    xmlNewProp(signature, X("Id"), X("Signature"));
    xmlNodePtr signedInfo = Child(signature, ds, "SignedInfo");
    Algorithm(signedInfo, ds, "CanonicalizationMethod", kExcC14n);
    Algorithm(signedInfo, ds, "SignatureMethod",
              ec ? "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256"
                 : "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
    xmlNodePtr documentReference = Child(signedInfo, ds, "Reference");
    // An empty URI means the whole document holding the signature. The enveloped-signature
    // transform has to come first, to take Signature out before canonicalisation, which matches
    // how documentDigest was made.
    xmlNewProp(documentReference, X("URI"), X(""));
    xmlNodePtr transforms = Child(documentReference, ds, "Transforms");
    Algorithm(transforms, ds, "Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    Algorithm(transforms, ds, "Transform", kExcC14n);
    Algorithm(documentReference, ds, "DigestMethod", kSha256);
    Child(documentReference, ds, "DigestValue", documentDigest);
    xmlNodePtr propertiesReference = Child(signedInfo, ds, "Reference");
    xmlNewProp(propertiesReference, X("Type"), X("http://uri.etsi.org/01903#SignedProperties"));
    // Must equal the Id set on SignedProperties below, or the reference points at nothing.
    xmlNewProp(propertiesReference, X("URI"), X("#SignedProperties"));
    Algorithm(Child(propertiesReference, ds, "Transforms"), ds, "Transform", kExcC14n);
    Algorithm(propertiesReference, ds, "DigestMethod", kSha256);
    // Left empty for now: the properties it covers do not exist yet, and the signature value in
    // turn depends on this digest.
    xmlNodePtr propertiesDigest = Child(propertiesReference, ds, "DigestValue");
    xmlNodePtr signatureValue = Child(signature, ds, "SignatureValue");
    // The same DER bytes are hashed for CertDigest below, which ties the signed properties to this
    // certificate.
    Child(Child(Child(signature, ds, "KeyInfo"), ds, "X509Data"), ds, "X509Certificate",
          ksefcrypto::Base64(certificateDer));

    xmlNodePtr object = Child(signature, ds, "Object");
    xmlNodePtr qualifying = xmlNewChild(object, nullptr, X("QualifyingProperties"), nullptr);
    xmlNsPtr xades = xmlNewNs(qualifying, X(kXadesNs), X("xades"));
    xmlSetNs(qualifying, xades);
    xmlNewProp(qualifying, X("Target"), X("#Signature"));
    xmlNodePtr properties = Child(qualifying, xades, "SignedProperties");
    xmlAttrPtr id = xmlNewProp(properties, X("Id"), X("SignedProperties"));
    // Without a DTD libxml2 does not know that a plain Id attribute is an ID, so it is registered
    // by hand.
    xmlAddID(nullptr, doc.get(), X("SignedProperties"), id);
    xmlNodePtr signatureProperties = Child(properties, xades, "SignedSignatureProperties");
    // The time is broken down as UTC because the format ends in a literal Z: 86400 gives
    // 1970-01-02T00:00:00Z.
    const std::time_t when = signingTime ? signingTime : std::time(nullptr);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    Child(signatureProperties, xades, "SigningTime", stamp);
    xmlNodePtr cert = Child(Child(signatureProperties, xades, "SigningCertificate"), xades, "Cert");
    xmlNodePtr certDigest = Child(cert, xades, "CertDigest");
    Algorithm(certDigest, ds, "DigestMethod", kSha256);
    Child(certDigest, ds, "DigestValue", ksefcrypto::Base64(ksefcrypto::Sha256(certificateDer)));
    xmlNodePtr issuerSerial = Child(cert, xades, "IssuerSerial");
    Child(issuerSerial, ds, "X509IssuerName", IssuerName(certificate.get()));
    Child(issuerSerial, ds, "X509SerialNumber", SerialNumber(certificate.get()));

    std::string propertiesCanonical;
    // The properties have to be complete here; anything added to them later would no longer match
    // the digest.
    if (!Canonical(doc.get(), properties, propertiesCanonical))
        return SignFailure("Nie można przygotować podpisu logowania.", "c14n SignedProperties");
    xmlNodeSetContent(propertiesDigest,
                      X(ksefcrypto::Base64(ksefcrypto::Sha256(propertiesCanonical)).c_str()));

    std::string signedInfoCanonical;
    std::string value;
    // Comes after the properties' digest is filled in, since that digest is part of the SignedInfo
    // being signed.
    if (!Canonical(doc.get(), signedInfo, signedInfoCanonical) ||
        !Sign(key.get(), signedInfoCanonical, value))
        return SignFailure("Nie można podpisać żądania logowania kluczem " + keyFile + ".",
                           "podpis: " + ksefcrypto::OpenSslErrors());
    // SignatureValue lies outside SignedInfo and inside the Signature that the transform removes,
    // so filling it changes neither the signed bytes nor the document's digest.
    xmlNodeSetContent(signatureValue, X(ksefcrypto::Base64(value).c_str()));

    xmlChar* text = nullptr;
    int size = 0;
    // This dump adds no indentation. Whitespace put in now would alter the canonical forms already
    // digested and signed.
    xmlDocDumpMemoryEnc(doc.get(), &text, &size, "UTF-8");
    if (!text)
        return SignFailure("Nie można przygotować podpisu logowania.", "zapis dokumentu");
    std::string result(reinterpret_cast<const char*>(text), size_t(size));
    xmlFree(text);
    return result;
}

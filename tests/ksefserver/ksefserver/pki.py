"""The test run's certificate authorities, the ministry's key pairs and the test KSeF certificates.

Everything is generated at start into the run folder, so nothing secret is committed."""

import base64
import datetime
import hashlib
import ipaddress
import multiprocessing
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

ORGANIZATION_IDENTIFIER = x509.ObjectIdentifier("2.5.4.97")


def utcnow() -> datetime.datetime:
    return datetime.datetime.now(datetime.timezone.utc)


def rsa_key():
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def _rsa_key_der(_):
    return rsa_key().private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                                   serialization.NoEncryption())


def rsa_keys(count):
    """RSA 2048 keys made side by side: one at a time they are most of the start-up time."""
    with multiprocessing.get_context("fork").Pool(count) as pool:
        return [serialization.load_der_private_key(der, None)
                for der in pool.map(_rsa_key_der, range(count))]


def ec_key():
    return ec.generate_private_key(ec.SECP256R1())


def name(*attributes) -> x509.Name:
    return x509.Name([x509.NameAttribute(oid, value) for oid, value in attributes])


def key_usage(digital_signature=False, non_repudiation=False, cert_sign=False):
    return x509.KeyUsage(digital_signature=digital_signature, content_commitment=non_repudiation,
                         key_encipherment=False, data_encipherment=False, key_agreement=False,
                         key_cert_sign=cert_sign, crl_sign=cert_sign, encipher_only=False,
                         decipher_only=False)


def issue(subject, public_key, issuer_name, issuer_key, *, not_before=None, not_after=None,
          ca=False, usage=None, extended=None, san=None) -> x509.Certificate:
    now = utcnow()
    builder = (x509.CertificateBuilder()
               .subject_name(subject)
               .issuer_name(issuer_name)
               .public_key(public_key)
               .serial_number(x509.random_serial_number())
               .not_valid_before(not_before or now - datetime.timedelta(days=1))
               .not_valid_after(not_after or now + datetime.timedelta(days=730))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(public_key),
                              critical=False))
    if usage is not None:
        builder = builder.add_extension(usage, critical=True)
    if extended:
        builder = builder.add_extension(x509.ExtendedKeyUsage(extended), critical=False)
    if san:
        builder = builder.add_extension(x509.SubjectAlternativeName(san), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def key_pem(key, password: bytes = None) -> bytes:
    encryption = (serialization.BestAvailableEncryption(password) if password
                  else serialization.NoEncryption())
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             encryption)


def cert_pem(cert) -> bytes:
    return cert.public_bytes(serialization.Encoding.PEM)


def cert_der(cert) -> bytes:
    return cert.public_bytes(serialization.Encoding.DER)


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii")


def public_key_id(cert) -> str:
    """SHA-256 of the certificate's SubjectPublicKeyInfo (DER), in Base64."""
    spki = cert.public_key().public_bytes(serialization.Encoding.DER,
                                          serialization.PublicFormat.SubjectPublicKeyInfo)
    return b64(hashlib.sha256(spki).digest())


def certificate_id(cert) -> str:
    return b64(hashlib.sha256(cert_der(cert)).digest())


def write(path: str, data: bytes, private=False):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600 if private else 0o644)
    with os.fdopen(fd, "wb") as out:
        out.write(data)


class MinistryKey:
    """One of the ministry's key pairs with the certificate that publishes its public half."""

    def __init__(self, usage, key, cert):
        self.usage = usage
        self.key = key
        self.cert = cert
        self.key_id = public_key_id(cert)
        # Withdrawn keys are no longer published and no longer accepted (emergency rotation).
        self.withdrawn = False

    def published(self) -> dict:
        return {
            "certificate": b64(cert_der(self.cert)),
            "certificateId": certificate_id(self.cert),
            "publicKeyId": self.key_id,
            "validFrom": self.cert.not_valid_before.replace(
                tzinfo=datetime.timezone.utc).isoformat(),
            "validTo": self.cert.not_valid_after.replace(
                tzinfo=datetime.timezone.utc).isoformat(),
            "usage": [self.usage],
        }


class TestPki:
    """The run's authorities and certificates; `files` maps each published file's role to its path."""

    def __init__(self, folder: str, nip: str, other_nip: str, key_password: bytes):
        self.folder = folder
        self.nip = nip
        self.files = {}
        now = utcnow()

        # TLS: an authority of the run's own and the server's certificate for 127.0.0.1.
        tls_ca_key = ec_key()
        tls_ca_name = name((NameOID.COMMON_NAME, "Kalmeno Test TLS CA"))
        tls_ca = issue(tls_ca_name, tls_ca_key.public_key(), tls_ca_name, tls_ca_key, ca=True,
                       usage=key_usage(cert_sign=True))
        server_key = ec_key()
        server = issue(name((NameOID.COMMON_NAME, "127.0.0.1")), server_key.public_key(),
                       tls_ca_name, tls_ca_key, usage=key_usage(digital_signature=True),
                       extended=[ExtendedKeyUsageOID.SERVER_AUTH],
                       san=[x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                            x509.DNSName("localhost")])
        self._save("tlsCa", "tls-ca.pem", cert_pem(tls_ca))
        self._save("tlsCert", "tls-server.pem", cert_pem(server) + cert_pem(tls_ca))
        self._save("tlsKey", "tls-server.key", key_pem(server_key), private=True)

        # The authority that issues the ministry's certificates and the KSeF certificates.
        self.ksef_ca_key = ec_key()
        self.ksef_ca_name = name((NameOID.COUNTRY_NAME, "PL"),
                                 (NameOID.ORGANIZATION_NAME, "Ministerstwo Finansów"),
                                 (NameOID.COMMON_NAME, "KSeF Test CA"))
        self.ksef_ca = issue(self.ksef_ca_name, self.ksef_ca_key.public_key(),
                             self.ksef_ca_name, self.ksef_ca_key, ca=True,
                             usage=key_usage(cert_sign=True))
        self._save("ksefCa", "ksef-ca.pem", cert_pem(self.ksef_ca))

        keys = rsa_keys(4)
        self.ministry = [self.new_ministry_key("KsefTokenEncryption", key=keys[0]),
                         self.new_ministry_key("SymmetricKeyEncryption", key=keys[1])]

        # Test KSeF certificates of the seller: a seal (organizationIdentifier VATPL-NIP) with
        # an RSA key, a person's certificate (serialNumber TINPL-NIP) with an EC P-256 key.
        seal = name((NameOID.COUNTRY_NAME, "PL"),
                    (NameOID.ORGANIZATION_NAME, "Sprzedawca Testowy sp. z o.o."),
                    (ORGANIZATION_IDENTIFIER, "VATPL-" + nip),
                    (NameOID.COMMON_NAME, "Sprzedawca Testowy"))
        person = name((NameOID.COUNTRY_NAME, "PL"),
                      (NameOID.GIVEN_NAME, "Jan"), (NameOID.SURNAME, "Kowalski"),
                      (NameOID.SERIAL_NUMBER, "TINPL-" + nip),
                      (NameOID.COMMON_NAME, "Jan Kowalski"))
        other = name((NameOID.COUNTRY_NAME, "PL"),
                     (NameOID.ORGANIZATION_NAME, "Inna Firma sp. z o.o."),
                     (ORGANIZATION_IDENTIFIER, "VATPL-" + other_nip),
                     (NameOID.COMMON_NAME, "Inna Firma"))
        auth = key_usage(digital_signature=True)
        offline = key_usage(non_repudiation=True)
        self.trusted_fingerprints = set()
        self.issued = {}  # serial number -> the KSeF certificates issued here
        self._ksef_cert("authRsa", seal, keys[2], auth, key_password)
        self._ksef_cert("authEc", person, ec_key(), auth, key_password)
        self._ksef_cert("authOtherNip", other, ec_key(), auth, key_password)
        self._ksef_cert("offlineRsa", seal, keys[3], offline, key_password)
        self._ksef_cert("offlineEc", seal, ec_key(), offline, key_password)
        expired = (now - datetime.timedelta(days=30), now - datetime.timedelta(days=1))
        self._ksef_cert("authExpired", seal, ec_key(), auth, key_password, validity=expired)
        # Self-signed, with the seller's NIP: the test server trusts only its own authority.
        untrusted_key = ec_key()
        untrusted = issue(seal, untrusted_key.public_key(), seal, untrusted_key, usage=auth)
        self._save("authUntrustedCert", "auth-untrusted.pem", cert_pem(untrusted))
        self._save("authUntrustedKey", "auth-untrusted.key", key_pem(untrusted_key),
                   private=True)

    def new_ministry_key(self, usage, not_before=None, key=None) -> MinistryKey:
        key = key or rsa_key()
        subject = name((NameOID.COUNTRY_NAME, "PL"),
                       (NameOID.ORGANIZATION_NAME, "Ministerstwo Finansów"),
                       (NameOID.COMMON_NAME, "Ministerstwo Finansów"))
        cert = issue(subject, key.public_key(), self.ksef_ca_name, self.ksef_ca_key,
                     not_before=not_before, usage=x509.KeyUsage(
                         digital_signature=False, content_commitment=False,
                         key_encipherment=True, data_encipherment=True, key_agreement=False,
                         key_cert_sign=False, crl_sign=False, encipher_only=False,
                         decipher_only=False))
        return MinistryKey(usage, key, cert)

    def _ksef_cert(self, role, subject, key, usage, password, validity=(None, None)):
        cert = issue(subject, key.public_key(), self.ksef_ca_name, self.ksef_ca_key,
                     not_before=validity[0], not_after=validity[1], usage=usage)
        self.issued[cert.serial_number] = cert
        base = role.replace("auth", "auth-").replace("offline", "offline-").lower()
        self._save(role + "Cert", base + ".pem", cert_pem(cert))
        self._save(role + "CertDer", base + ".der", cert_der(cert))
        self._save(role + "Key", base + ".key", key_pem(key), private=True)
        self._save(role + "KeyEncrypted", base + "-encrypted.key", key_pem(key, password),
                   private=True)
        if usage.digital_signature:
            self.trusted_fingerprints.add(hashlib.sha256(cert_der(cert)).hexdigest())

    def _save(self, role, file_name, data, private=False):
        path = os.path.join(self.folder, file_name)
        write(path, data, private)
        self.files[role] = path

"""Checks a signed AuthTokenRequest: the schema, the challenge, the enveloped XAdES signature
(references, digests, signature value, the signing certificate's digest) and the certificate."""

import base64
import binascii
import copy
import hashlib
import os
import re

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa, utils
from lxml import etree

from .answers import ApiError
from .pki import ORGANIZATION_IDENTIFIER

DS = "http://www.w3.org/2000/09/xmldsig#"
XADES = "http://uri.etsi.org/01903/v1.3.2#"
AUTH_V20 = "http://ksef.mf.gov.pl/auth/token/2.0"
AUTH_V21 = "http://ksef.mf.gov.pl/auth/token/2.1"
MAX_SIZE = 1_000_000

ENVELOPED = "http://www.w3.org/2000/09/xmldsig#enveloped-signature"
# Canonicalisation: (exclusive, with comments).
CANONICAL = {
    "http://www.w3.org/TR/2001/REC-xml-c14n-20010315": (False, False),
    "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments": (False, True),
    "http://www.w3.org/2001/10/xml-exc-c14n#": (True, False),
    "http://www.w3.org/2001/10/xml-exc-c14n#WithComments": (True, True),
    "http://www.w3.org/2006/12/xml-c14n11": (False, False),
    "http://www.w3.org/2006/12/xml-c14n11#WithComments": (False, True),
}
DIGESTS = {
    "http://www.w3.org/2000/09/xmldsig#sha1": hashlib.sha1,
    "http://www.w3.org/2001/04/xmlenc#sha256": hashlib.sha256,
    "http://www.w3.org/2001/04/xmldsig-more#sha384": hashlib.sha384,
    "http://www.w3.org/2001/04/xmlenc#sha512": hashlib.sha512,
    "http://www.w3.org/2007/05/xmldsig-more#sha3-256": hashlib.sha3_256,
    "http://www.w3.org/2007/05/xmldsig-more#sha3-384": hashlib.sha3_384,
    "http://www.w3.org/2007/05/xmldsig-more#sha3-512": hashlib.sha3_512,
}
# Signature methods: (key type, padding, hash).
SIGNATURES = {
    "http://www.w3.org/2000/09/xmldsig#rsa-sha1": ("rsa", "pkcs1", hashes.SHA1),
    "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256": ("rsa", "pkcs1", hashes.SHA256),
    "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384": ("rsa", "pkcs1", hashes.SHA384),
    "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512": ("rsa", "pkcs1", hashes.SHA512),
    "http://www.w3.org/2007/05/xmldsig-more#sha1-rsa-MGF1": ("rsa", "pss", hashes.SHA1),
    "http://www.w3.org/2007/05/xmldsig-more#sha256-rsa-MGF1": ("rsa", "pss", hashes.SHA256),
    "http://www.w3.org/2007/05/xmldsig-more#sha384-rsa-MGF1": ("rsa", "pss", hashes.SHA384),
    "http://www.w3.org/2007/05/xmldsig-more#sha512-rsa-MGF1": ("rsa", "pss", hashes.SHA512),
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1": ("ec", None, hashes.SHA1),
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256": ("ec", None, hashes.SHA256),
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384": ("ec", None, hashes.SHA384),
    "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512": ("ec", None, hashes.SHA512),
}
SIGNED_PROPERTIES = "http://uri.etsi.org/01903#SignedProperties"
PERSON_NIP = re.compile(r"(TINPL|NIP).*?(\d{10})")
SEAL_NIP = re.compile(r"(VATPL).*?(\d{10})")

CERTIFICATE_FAILED = "Uwierzytelnianie zakończone niepowodzeniem z powodu błędu certyfikatu"


def bad_signature(detail):
    return ApiError(9105, "Nieprawidłowy podpis.", [detail])


class Result:
    def __init__(self, nip, outcome):
        self.nip = nip
        self.outcome = outcome  # the login's final status: (code, description, details)


def canonical(node, algorithm, default=(False, False)):
    exclusive, comments = CANONICAL.get(algorithm, default)
    return etree.tostring(node, method="c14n", exclusive=exclusive, with_comments=comments)


def certificate_nip(cert):
    """The NIP of a certificate's subject: serialNumber TINPL-/NIP-, organizationIdentifier
    VATPL-."""
    for attribute in cert.subject.get_attributes_for_oid(x509.NameOID.SERIAL_NUMBER):
        found = PERSON_NIP.search(attribute.value)
        if found:
            return found.group(2)
    for attribute in cert.subject.get_attributes_for_oid(ORGANIZATION_IDENTIFIER):
        found = SEAL_NIP.search(attribute.value)
        if found:
            return found.group(2)
    return None


class XadesVerifier:
    def __init__(self, schema_dir, pki):
        with open(os.path.join(schema_dir, "schemat_auth_v2-1.xsd"), "rb") as source:
            text = source.read()
        # The published v2.0 schema differs from v2.1 only in its namespace and in IP address
        # patterns written as Perl expressions (^, $, \b), which no XML Schema processor
        # accepts; v2.0 documents are checked against v2.1's structure in v2.0's namespace.
        self.schemas = {
            AUTH_V21: etree.XMLSchema(etree.fromstring(text)),
            AUTH_V20: etree.XMLSchema(etree.fromstring(
                text.replace(AUTH_V21.encode(), AUTH_V20.encode()))),
        }
        self.pki = pki

    def verify(self, body: bytes, take_challenge, now) -> Result:
        """Raises ApiError for what KSeF refuses at once; the Result's outcome carries what it
        tells through the login's status (the certificate and the permissions)."""
        if len(body) > MAX_SIZE:
            raise ApiError(21001, "Nieczytelna treść.", ["Dokument jest zbyt duży."])
        declared = re.match(rb"^<\?xml[^>]*encoding\s*=\s*[\"']([^\"']+)[\"']", body)
        if declared and declared.group(1).lower() not in (b"utf-8", b"utf8"):
            raise ApiError(21217, "Nieprawidłowe kodowanie znaków.")
        parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False,
                                 remove_blank_text=False)
        try:
            root = etree.fromstring(body, parser)
        except etree.XMLSyntaxError as error:
            raise ApiError(21001, "Nieczytelna treść.", [str(error)])
        if root.getroottree().docinfo.doctype:
            raise ApiError(9101, "Nieprawidłowy dokument.", ["Dokument zawiera DOCTYPE."])
        namespace = etree.QName(root).namespace
        if etree.QName(root).localname != "AuthTokenRequest" or namespace not in self.schemas:
            raise ApiError(9101, "Nieprawidłowy dokument.")
        signatures = root.findall(".//{%s}Signature" % DS)
        if not signatures:
            raise ApiError(9102, "Brak podpisu.")
        if len(signatures) > 1:
            raise ApiError(9103, "Przekroczona liczba dozwolonych podpisów.")
        signature = signatures[0]

        unsigned = copy.deepcopy(root)
        for element in unsigned.findall(".//{%s}Signature" % DS):
            element.getparent().remove(element)
        schema = self.schemas[namespace]
        if not schema.validate(unsigned):
            raise ApiError(21401, "Dokument nie jest zgodny ze schemą (xsd).",
                           [e.message for e in schema.error_log][:10])
        ns = {"a": namespace}
        take_challenge(root.findtext("a:Challenge", namespaces=ns))

        cert = self.check_signature(root, signature)
        outcome = self.check_certificate(cert, now)
        context_nip = root.findtext("a:ContextIdentifier/a:Nip", namespaces=ns)
        if outcome is None:
            outcome = self.check_subject(cert, context_nip,
                                         root.findtext("a:SubjectIdentifierType",
                                                       namespaces=ns))
        return Result(context_nip, outcome)

    # --- the signature ------------------------------------------------------------------------

    def check_signature(self, root, signature):
        ds = {"ds": DS, "xades": XADES}
        signed_info = signature.find("ds:SignedInfo", ds)
        value_text = signature.findtext("ds:SignatureValue", namespaces=ds)
        cert_text = signature.findtext("ds:KeyInfo/ds:X509Data/ds:X509Certificate",
                                       namespaces=ds)
        if signed_info is None or value_text is None:
            raise bad_signature("Brak SignedInfo lub SignatureValue.")
        if cert_text is None:
            raise ApiError(21115, "Nieprawidłowy certyfikat.",
                           ["Brak certyfikatu w KeyInfo/X509Data."])
        try:
            cert_der = base64.b64decode("".join(cert_text.split()), validate=True)
            cert = x509.load_der_x509_certificate(cert_der)
        except (binascii.Error, ValueError):
            raise ApiError(21115, "Nieprawidłowy certyfikat.")

        c14n_method = signed_info.find("ds:CanonicalizationMethod", ds)
        method = signed_info.find("ds:SignatureMethod", ds)
        c14n_algorithm = c14n_method.get("Algorithm") if c14n_method is not None else None
        if c14n_algorithm not in CANONICAL:
            raise bad_signature("Nieobsługiwana metoda kanonikalizacji %s." % c14n_algorithm)
        algorithm = method.get("Algorithm") if method is not None else None
        if algorithm not in SIGNATURES:
            raise bad_signature("Nieobsługiwany algorytm podpisu %s." % algorithm)

        whole = False
        signed_properties = None
        for reference in signed_info.findall("ds:Reference", ds):
            target, transforms_done = self.reference_target(root, signature, reference)
            if target is root:
                whole = True
            if reference.get("Type") == SIGNED_PROPERTIES:
                signed_properties = target
            digest_method = reference.find("ds:DigestMethod", ds)
            digest = DIGESTS.get(digest_method.get("Algorithm") if digest_method is not None
                                 else None)
            if digest is None:
                raise bad_signature("Nieobsługiwany algorytm skrótu w referencji.")
            expected = "".join((reference.findtext("ds:DigestValue", namespaces=ds) or
                                "").split())
            computed = base64.b64encode(digest(transforms_done).digest()).decode("ascii")
            if computed != expected:
                raise bad_signature("Skrót referencji %r nie zgadza się z treścią." %
                                    reference.get("URI"))
        if not whole:
            raise bad_signature("Podpis nie obejmuje całego dokumentu.")
        if signed_properties is None:
            raise bad_signature("Brak podpisanych właściwości XAdES (SignedProperties).")
        self.check_signing_certificate(signed_properties, cert_der)

        try:
            value = base64.b64decode("".join(value_text.split()), validate=True)
        except binascii.Error:
            raise bad_signature("SignatureValue nie jest poprawnym Base64.")
        self.check_value(cert.public_key(), algorithm, value,
                         canonical(signed_info, c14n_algorithm))
        return cert

    def reference_target(self, root, signature, reference):
        """The referenced node and its bytes after the reference's transforms."""
        ds = {"ds": DS}
        uri = reference.get("URI")
        transforms = [t.get("Algorithm") for t in reference.findall("ds:Transforms/ds:Transform",
                                                                    ds)]
        for transform in transforms:
            if transform != ENVELOPED and transform not in CANONICAL:
                raise bad_signature("Nieobsługiwana transformacja %s." % transform)
        c14n = [t for t in transforms if t in CANONICAL]
        algorithm = c14n[-1] if c14n else "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
        if uri == "":
            if ENVELOPED not in transforms:
                raise bad_signature("Referencja do całego dokumentu bez transformacji "
                                    "enveloped-signature.")
            document = copy.deepcopy(root)
            for element in document.findall(".//{%s}Signature" % DS):
                element.getparent().remove(element)
            # A same-document reference drops comments whatever the canonicalisation says.
            exclusive, _ = CANONICAL[algorithm]
            return root, etree.tostring(document, method="c14n", exclusive=exclusive,
                                        with_comments=False)
        if uri is None or not uri.startswith("#"):
            raise bad_signature("Nieobsługiwana referencja %r." % uri)
        wanted = uri[1:]
        matches = [e for e in root.iter() if isinstance(e.tag, str) and
                   wanted in (e.get("Id"), e.get("ID"), e.get("id"))]
        if len(matches) != 1:
            raise bad_signature("Referencja %r nie wskazuje jednego elementu." % uri)
        target = matches[0]
        if ENVELOPED in transforms and target is root:
            document = copy.deepcopy(root)
            for element in document.findall(".//{%s}Signature" % DS):
                element.getparent().remove(element)
            return root, canonical(document, algorithm)
        if target is not root and target.xpath("ancestor::ds:Signature", namespaces=ds) and \
                etree.QName(target).localname != "SignedProperties":
            raise bad_signature("Referencja %r wskazuje wnętrze podpisu." % uri)
        return target, canonical(target, algorithm)

    @staticmethod
    def check_signing_certificate(properties, cert_der):
        xades = {"xades": XADES, "ds": DS}
        digests = properties.findall(".//xades:SigningCertificate/xades:Cert/xades:CertDigest",
                                     xades)
        digests += properties.findall(
            ".//xades:SigningCertificateV2/xades:Cert/xades:CertDigest", xades)
        if not digests:
            raise bad_signature("Brak SigningCertificate w SignedProperties.")
        for cert_digest in digests:
            method = cert_digest.find("ds:DigestMethod", xades)
            digest = DIGESTS.get(method.get("Algorithm") if method is not None else None)
            value = "".join((cert_digest.findtext("ds:DigestValue", namespaces=xades) or
                             "").split())
            if digest is not None and \
                    base64.b64encode(digest(cert_der).digest()).decode("ascii") == value:
                return
        raise bad_signature("Skrót certyfikatu w SigningCertificate nie zgadza się z "
                            "certyfikatem podpisu.")

    @staticmethod
    def check_value(public_key, algorithm, value, signed):
        kind, scheme, digest = SIGNATURES[algorithm]
        try:
            if kind == "rsa":
                if not isinstance(public_key, rsa.RSAPublicKey):
                    raise bad_signature("Algorytm RSA przy kluczu innego rodzaju.")
                if public_key.key_size < 2048:
                    raise bad_signature("Klucz RSA krótszy niż 2048 bitów.")
                if scheme == "pss":
                    chosen = padding.PSS(mgf=padding.MGF1(digest()),
                                         salt_length=digest.digest_size)
                else:
                    chosen = padding.PKCS1v15()
                public_key.verify(value, signed, chosen, digest())
            else:
                if not isinstance(public_key, ec.EllipticCurvePublicKey):
                    raise bad_signature("Algorytm ECDSA przy kluczu innego rodzaju.")
                if public_key.curve.key_size < 256:
                    raise bad_signature("Krzywa krótsza niż 256 bitów.")
                # XML signatures carry ECDSA as R || S of fixed width.
                width = (public_key.curve.key_size + 7) // 8
                if len(value) != 2 * width:
                    raise bad_signature("Wartość podpisu ECDSA ma złą długość.")
                der = utils.encode_dss_signature(int.from_bytes(value[:width], "big"),
                                                 int.from_bytes(value[width:], "big"))
                public_key.verify(der, signed, ec.ECDSA(digest()))
        except InvalidSignature:
            raise bad_signature("Wartość podpisu nie zgadza się z SignedInfo.")

    # --- the certificate and the subject ------------------------------------------------------

    def check_certificate(self, cert, now):
        """None when the certificate is one of this KSeF's and valid at `now` (the server's
        clock, UTC); else the failed login's status."""
        now = now.replace(tzinfo=None)
        ca = self.pki.ksef_ca
        issued_here = cert.issuer == ca.subject
        if issued_here:
            try:
                ca.public_key().verify(cert.signature, cert.tbs_certificate_bytes,
                                       ec.ECDSA(cert.signature_hash_algorithm))
            except (InvalidSignature, ValueError, TypeError):
                issued_here = False
        if not issued_here:
            # Only KSeF certificates this server issued are trusted, whatever
            # verifyCertificateChain says.
            return (460, CERTIFICATE_FAILED, ["Niezaufany łańcuch certyfikatów"])
        if not cert.not_valid_before <= now <= cert.not_valid_after:
            return (460, CERTIFICATE_FAILED, ["Nieważny certyfikat"])
        try:
            usage = cert.extensions.get_extension_for_class(x509.KeyUsage).value
        except x509.ExtensionNotFound:
            usage = None
        if usage is None or not usage.digital_signature:
            # An Offline certificate (non-repudiation) cannot log in.
            return (460, CERTIFICATE_FAILED, ["Niepoprawny certyfikat"])
        return None

    def check_subject(self, cert, context_nip, subject_type):
        no_rights = (415, "Uwierzytelnianie zakończone niepowodzeniem",
                     ["Brak przypisanych uprawnień"])
        if subject_type == "certificateFingerprint":
            fingerprint = cert.fingerprint(hashes.SHA256()).hex()
            if fingerprint not in self.pki.trusted_fingerprints or \
                    certificate_nip(cert) != context_nip:
                return no_rights
        elif certificate_nip(cert) != context_nip:
            return no_rights
        return (200, "Uwierzytelnianie zakończone sukcesem", None)

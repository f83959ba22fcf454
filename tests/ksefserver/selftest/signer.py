"""An enveloped XAdES-BES signature of an AuthTokenRequest, made the way the documentation
describes, for the self-test to log in with the test KSeF certificates."""

import base64
import datetime
import hashlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, utils
from lxml import etree

DS = "http://www.w3.org/2000/09/xmldsig#"
XADES = "http://uri.etsi.org/01903/v1.3.2#"
AUTH = "http://ksef.mf.gov.pl/auth/token/2.0"
EXC_C14N = "http://www.w3.org/2001/10/xml-exc-c14n#"
SHA256 = "http://www.w3.org/2001/04/xmlenc#sha256"


def request_document(challenge, nip, subject_type="certificateSubject", namespace=AUTH):
    root = etree.Element("{%s}AuthTokenRequest" % namespace, nsmap={None: namespace})
    etree.SubElement(root, "{%s}Challenge" % namespace).text = challenge
    context = etree.SubElement(root, "{%s}ContextIdentifier" % namespace)
    etree.SubElement(context, "{%s}Nip" % namespace).text = nip
    etree.SubElement(root, "{%s}SubjectIdentifierType" % namespace).text = subject_type
    return root


def _ds(parent, tag, **attributes):
    return etree.SubElement(parent, "{%s}%s" % (DS, tag), **attributes)


def _digest(data):
    return base64.b64encode(hashlib.sha256(data).digest()).decode("ascii")


def load(cert_path, key_path, password=None):
    with open(cert_path, "rb") as source:
        cert = x509.load_pem_x509_certificate(source.read())
    with open(key_path, "rb") as source:
        key = serialization.load_pem_private_key(source.read(), password)
    return cert, key


def sign(root, cert, key, cert_digest_of=None):
    """Adds the signature as the root's last child; returns the document's bytes."""
    is_ec = isinstance(key, ec.EllipticCurvePrivateKey)
    cert_der = cert.public_bytes(serialization.Encoding.DER)
    signature = etree.SubElement(root, "{%s}Signature" % DS, nsmap={"ds": DS},
                                 Id="Signature-1")
    signed_info = _ds(signature, "SignedInfo")
    _ds(signed_info, "CanonicalizationMethod", Algorithm=EXC_C14N)
    _ds(signed_info, "SignatureMethod", Algorithm=(
        "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256" if is_ec else
        "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"))
    whole = _ds(signed_info, "Reference", URI="")
    transforms = _ds(whole, "Transforms")
    _ds(transforms, "Transform", Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature")
    _ds(transforms, "Transform", Algorithm=EXC_C14N)
    _ds(whole, "DigestMethod", Algorithm=SHA256)
    whole_digest = _ds(whole, "DigestValue")
    props_ref = _ds(signed_info, "Reference", URI="#SignedProperties-1",
                    Type="http://uri.etsi.org/01903#SignedProperties")
    _ds(_ds(props_ref, "Transforms"), "Transform", Algorithm=EXC_C14N)
    _ds(props_ref, "DigestMethod", Algorithm=SHA256)
    props_digest = _ds(props_ref, "DigestValue")
    value = _ds(signature, "SignatureValue")
    _ds(_ds(_ds(signature, "KeyInfo"), "X509Data"), "X509Certificate").text = \
        base64.b64encode(cert_der).decode("ascii")
    qualifying = etree.SubElement(_ds(signature, "Object"), "{%s}QualifyingProperties" % XADES,
                                  nsmap={"xades": XADES}, Target="#Signature-1")
    properties = etree.SubElement(qualifying, "{%s}SignedProperties" % XADES,
                                  Id="SignedProperties-1")
    signature_properties = etree.SubElement(properties,
                                            "{%s}SignedSignatureProperties" % XADES)
    etree.SubElement(signature_properties, "{%s}SigningTime" % XADES).text = \
        datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    cert_element = etree.SubElement(etree.SubElement(signature_properties,
                                                     "{%s}SigningCertificate" % XADES),
                                    "{%s}Cert" % XADES)
    digest = etree.SubElement(cert_element, "{%s}CertDigest" % XADES)
    _ds(digest, "DigestMethod", Algorithm=SHA256)
    _ds(digest, "DigestValue").text = _digest(cert_digest_of or cert_der)
    issuer_serial = etree.SubElement(cert_element, "{%s}IssuerSerial" % XADES)
    _ds(issuer_serial, "X509IssuerName").text = cert.issuer.rfc4514_string()
    _ds(issuer_serial, "X509SerialNumber").text = str(cert.serial_number)

    props_digest.text = _digest(etree.tostring(properties, method="c14n", exclusive=True))
    unsigned = etree.fromstring(etree.tostring(root))
    for element in unsigned.findall("{%s}Signature" % DS):
        unsigned.remove(element)
    whole_digest.text = _digest(etree.tostring(unsigned, method="c14n", exclusive=True))
    signed = etree.tostring(signed_info, method="c14n", exclusive=True)
    if is_ec:
        r, s = utils.decode_dss_signature(key.sign(signed, ec.ECDSA(hashes.SHA256())))
        raw = r.to_bytes(32, "big") + s.to_bytes(32, "big")
    else:
        raw = key.sign(signed, padding.PKCS1v15(), hashes.SHA256())
    value.text = base64.b64encode(raw).decode("ascii")
    return etree.tostring(root, xml_declaration=True, encoding="utf-8")

"""What KSeF's QR pages verify: KOD I (the invoice is in KSeF) and KOD II (the offline
issuer's certificate and the link's signature), answered as JSON instead of a web page."""

import base64
import binascii
import datetime

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa, utils

from .answers import json_answer
from .xades import certificate_nip


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def refused(reason, status=400):
    return json_answer(status, {"valid": False, "reason": reason})


class QrVerifier:
    def __init__(self, server):
        self.server = server
        self.state = server.state

    def invoice(self, nip, day, hash_b64url):
        """/qr/invoice/{nip}/{DD-MM-RRRR}/{SHA-256 of the invoice, Base64URL}"""
        try:
            issued = datetime.datetime.strptime(day, "%d-%m-%Y").date()
            digest = b64url_decode(hash_b64url)
        except (ValueError, binascii.Error):
            return refused("Nieprawidłowy link.")
        if len(digest) != 32:
            return refused("Nieprawidłowy skrót faktury.")
        wanted = base64.b64encode(digest).decode("ascii")
        with self.state.lock:
            for invoice in self.state.invoices.values():
                if invoice.invoice_hash == wanted and invoice.status[0] == 200 and \
                        invoice.facts.seller_nip == nip and invoice.facts.issue_date == issued:
                    return json_answer(200, {"valid": True, "ksefNumber": invoice.ksef_number,
                                             "invoiceNumber": invoice.facts.number,
                                             "invoicingMode": invoice.mode})
        return refused("Faktura nie została znaleziona w KSeF.", 404)

    def certificate(self, host, path, parts):
        """/qr/certificate/{type}/{context}/{seller NIP}/{serial}/{hash}/{signature}; the
        signature is over the link without "https://" and without the signature."""
        context_type, context, nip, serial, hash_b64url, signature_b64url = parts
        signed = (host + path[:path.rindex("/")]).encode("utf-8")
        try:
            digest = b64url_decode(hash_b64url)
            signature = b64url_decode(signature_b64url)
            serial_number = int(serial, 16)
        except (ValueError, binascii.Error):
            return refused("Nieprawidłowy link.")
        if len(digest) != 32:
            return refused("Nieprawidłowy skrót faktury.")
        cert = self.server.pki.issued.get(serial_number)
        if cert is None:
            return refused("Certyfikat o numerze seryjnym %s nie istnieje w KSeF." % serial)
        try:
            usage = cert.extensions.get_extension_for_class(x509.KeyUsage).value
        except x509.ExtensionNotFound:
            usage = None
        if usage is None or not usage.content_commitment or usage.digital_signature:
            return refused("Certyfikat nie jest certyfikatem KSeF typu Offline.")
        now = self.state.now().replace(tzinfo=None)
        if not cert.not_valid_before <= now <= cert.not_valid_after:
            return refused("Certyfikat jest nieważny.")
        key = cert.public_key()
        try:
            if isinstance(key, rsa.RSAPublicKey):
                key.verify(signature, signed, padding.PSS(mgf=padding.MGF1(hashes.SHA256()),
                                                          salt_length=32), hashes.SHA256())
            elif isinstance(key, ec.EllipticCurvePublicKey):
                if len(signature) == 64:
                    signature = utils.encode_dss_signature(
                        int.from_bytes(signature[:32], "big"),
                        int.from_bytes(signature[32:], "big"))
                key.verify(signature, signed, ec.ECDSA(hashes.SHA256()))
            else:
                return refused("Nieobsługiwany rodzaj klucza.")
        except (InvalidSignature, ValueError):
            return refused("Podpis linku jest nieprawidłowy.")
        issuer_nip = certificate_nip(cert)
        if context_type != "Nip" or context != issuer_nip or nip != context:
            return refused("Wystawca nie ma uprawnień do wystawienia faktury sprzedawcy %s." %
                           nip)
        return json_answer(200, {"valid": True, "sellerNip": nip,
                                 "certificateSerialNumber": "%X" % serial_number})

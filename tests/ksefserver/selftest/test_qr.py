"""KOD I and KOD II links, checked by the server as KSeF's QR pages check them."""

import base64
import hashlib
import http.client
import json
import os
import ssl
import sys
import unittest

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, padding, utils

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from selftest import signer  # noqa: E402
from selftest.client import Client, RunningServer  # noqa: E402
from selftest.test_online import invoice, today  # noqa: E402


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


class QrTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = RunningServer()
        cls.info = cls.server.info
        client = Client(cls.info)
        client.login_with_token()
        client.open_session()
        cls.plain = invoice("QR/1/2026")
        answer = client.send(cls.plain, offline=True)
        cls.status = client.final_invoice_status(answer.json()["referenceNumber"])
        client.close()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def get(self, link):
        prefix = self.info["qrUrl"]
        self.assertTrue(link.startswith(prefix))
        connection = http.client.HTTPSConnection(
            "127.0.0.1", self.info["port"],
            context=ssl.create_default_context(cafile=self.info["caFile"]))
        self.addCleanup(connection.close)
        connection.request("GET", link[len("https://127.0.0.1:%d" % self.info["port"]):])
        answer = connection.getresponse()
        return answer.status, json.loads(answer.read())

    def code_one(self, plain=None, day=None, nip=None):
        return "%s/invoice/%s/%s/%s" % (self.info["qrUrl"], nip or self.info["nip"],
                                        (day or today()).strftime("%d-%m-%Y"),
                                        b64url(hashlib.sha256(plain or self.plain).digest()))

    def code_two(self, role, der=False, nip=None, plain=None):
        cert, key = signer.load(self.info["files"][role + "Cert"],
                                self.info["files"][role + "Key"])
        nip = nip or self.info["nip"]
        link = "%s/certificate/Nip/%s/%s/%X/%s" % (
            self.info["qrUrl"], nip, nip, cert.serial_number,
            b64url(hashlib.sha256(plain or self.plain).digest()))
        signed = link[len("https://"):].encode("utf-8")
        if isinstance(key, ec.EllipticCurvePrivateKey):
            signature = key.sign(signed, ec.ECDSA(hashes.SHA256()))
            if not der:
                r, s = utils.decode_dss_signature(signature)
                signature = r.to_bytes(32, "big") + s.to_bytes(32, "big")
        else:
            signature = key.sign(signed, padding.PSS(mgf=padding.MGF1(hashes.SHA256()),
                                                     salt_length=32), hashes.SHA256())
        return link + "/" + b64url(signature)

    def test_code_one_finds_the_invoice_in_ksef(self):
        status, answer = self.get(self.code_one())
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer["ksefNumber"], self.status["ksefNumber"])
        self.assertEqual(answer["invoicingMode"], "Offline")
        for name, link in (("another document", self.code_one(plain=b"<Faktura/>")),
                           ("another day", self.code_one(day=today().replace(year=2025))),
                           ("another seller", self.code_one(nip=self.info["otherNip"]))):
            with self.subTest(name):
                self.assertEqual(self.get(link)[0], 404)

    def test_code_two_checks_the_offline_certificate_and_signature(self):
        for role, der in (("offlineRsa", False), ("offlineEc", False), ("offlineEc", True)):
            with self.subTest(role=role, der=der):
                status, answer = self.get(self.code_two(role, der))
                self.assertEqual(status, 200, answer)
                self.assertTrue(answer["valid"])
        tampered = self.code_two("offlineRsa").replace("/Nip/%s/" % self.info["nip"],
                                                       "/Nip/%s/" % self.info["otherNip"], 1)
        cases = [("an authentication certificate", self.code_two("authRsa"), "Offline"),
                 ("a changed link", tampered, "Podpis"),
                 ("another seller", self.code_two("offlineRsa", nip=self.info["otherNip"]),
                  "uprawnień"),
                 ("an unknown certificate", self.code_two("authUntrusted"), "nie istnieje")]
        for name, link, reason in cases:
            with self.subTest(name):
                status, answer = self.get(link)
                self.assertEqual(status, 400, answer)
                self.assertIn(reason, answer["reason"])


if __name__ == "__main__":
    unittest.main()

"""The signed AuthTokenRequest: the test KSeF certificates log in, anything else does not."""

import os
import sys
import unittest

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from selftest import signer  # noqa: E402
from selftest.client import Client, RunningServer  # noqa: E402


class XadesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = RunningServer()
        cls.info = cls.server.info

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.client = Client(self.info)
        self.addCleanup(self.client.close)

    def credentials(self, role, encrypted=False):
        files = self.info["files"]
        if encrypted:
            return signer.load(files[role + "Cert"], files[role + "KeyEncrypted"],
                               self.info["keyPassword"].encode())
        return signer.load(files[role + "Cert"], files[role + "Key"])

    def signed(self, role="authRsa", nip=None, subject_type="certificateSubject", **options):
        cert, key = self.credentials(role, options.pop("encrypted", False))
        document = signer.request_document(self.client.challenge()["challenge"],
                                           nip or self.info["nip"], subject_type,
                                           **options)
        return document, cert, key

    def post(self, body, query=""):
        return self.client.call("POST", "/auth/xades-signature" + query, body, raw=True,
                                headers={"Content-Type": "application/xml"})

    def test_both_key_types_log_in(self):
        cases = [("authRsa", "certificateSubject", {}),
                 ("authEc", "certificateSubject", {}),
                 ("authRsa", "certificateFingerprint", {"encrypted": True}),
                 ("authEc", "certificateSubject",
                  {"namespace": "http://ksef.mf.gov.pl/auth/token/2.1"})]
        for role, subject_type, options in cases:
            with self.subTest(role=role, subject_type=subject_type, options=options):
                document, cert, key = self.signed(role, subject_type=subject_type, **options)
                started = self.post(signer.sign(document, cert, key), "?verifyCertificateChain="
                                                                      "false")
                operation, status = self.client.finish_login(started)
                self.assertEqual(status["status"]["code"], 200, status)
                self.assertEqual(status["authenticationMethodInfo"]["category"],
                                 "XadesSignature")
                self.assertEqual(self.client.redeem(operation).status, 200)
                self.assertEqual(self.client.open_session().status, 201)

    def test_what_the_login_status_refuses(self):
        cases = [("authUntrusted", 460, "Niezaufany łańcuch certyfikatów"),
                 ("authExpired", 460, "Nieważny certyfikat"),
                 ("offlineRsa", 460, "Niepoprawny certyfikat"),
                 ("authOtherNip", 415, "Brak przypisanych uprawnień")]
        for role, code, detail in cases:
            with self.subTest(role):
                document, cert, key = self.signed(role)
                _, status = self.client.finish_login(self.post(signer.sign(document, cert, key)))
                self.assertEqual(status["status"]["code"], code, status)
                self.assertIn(detail, status["status"]["details"])

    def test_what_it_refuses_at_once(self):
        def tampered_content(document, cert, key):
            signed = signer.sign(document, cert, key)
            return signed.replace(b"certificateSubject", b"certificateFingerprint")

        def tampered_value(document, cert, key):
            root = etree.fromstring(signer.sign(document, cert, key))
            value = root.find(".//{%s}SignatureValue" % signer.DS)
            value.text = ("B" if value.text[0] == "A" else "A") + value.text[1:]
            return etree.tostring(root)

        def another_certificate_digest(document, cert, key):
            return signer.sign(document, cert, key, cert_digest_of=b"another certificate")

        def unsigned(document, cert, key):
            return etree.tostring(document)

        def two_signatures(document, cert, key):
            root = etree.fromstring(signer.sign(document, cert, key))
            root.append(etree.fromstring(etree.tostring(root[-1])))
            return etree.tostring(root)

        def not_the_schema(document, cert, key):
            etree.SubElement(document, "{%s}Extra" % signer.AUTH)
            return signer.sign(document, cert, key)

        def not_xml(document, cert, key):
            return b"<AuthTokenRequest"

        cases = [(tampered_content, 9105), (tampered_value, 9105),
                 (another_certificate_digest, 9105), (unsigned, 9102), (two_signatures, 9103),
                 (not_the_schema, 21401), (not_xml, 21001)]
        for make, code in cases:
            with self.subTest(make.__name__):
                for role in ("authRsa", "authEc"):
                    document, cert, key = self.signed(role)
                    answer = self.post(make(document, cert, key))
                    self.assertEqual(answer.status, 400, answer.body)
                    self.assertEqual(answer.codes(), [code])

    def test_validity_goes_by_the_servers_clock(self):
        self.server.control("POST", "/config", {"clockOffset": 3 * 365 * 24 * 3600})
        self.addCleanup(self.server.control, "POST", "/config", {"clockOffset": 0})
        document, cert, key = self.signed()
        _, status = self.client.finish_login(self.post(signer.sign(document, cert, key)))
        self.assertEqual(status["status"]["code"], 460, status)
        self.assertIn("Nieważny certyfikat", status["status"]["details"])

    def test_the_challenge_counts_once(self):
        document, cert, key = self.signed()
        body = signer.sign(document, cert, key)
        self.assertEqual(self.post(body).status, 202)
        self.assertEqual(self.post(body).codes(), [21111])


if __name__ == "__main__":
    unittest.main()

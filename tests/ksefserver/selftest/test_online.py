"""Token login and the online session against the running server: the happy path and what it
refuses."""

import datetime
import http.client
import os
import ssl
import sys
import unittest
import zoneinfo

from cryptography.hazmat.primitives.asymmetric import rsa
from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from ksefserver.numbers import ksef_number_valid  # noqa: E402
from selftest.client import Client, RunningServer, fixture  # noqa: E402

SCHEMAS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "schemy")
UPO_SCHEMA = etree.XMLSchema(etree.parse(os.path.join(SCHEMAS, "upo-v4-3.xsd")))
UPO = {"u": "http://upo.schematy.mf.gov.pl/KSeF/v4-3"}
INVOICE = fixture("faktura.xml")
SEND = "POST /sessions/online/{referenceNumber}/invoices"


def today():
    """The day in Poland, which KSeF's date rules go by."""
    return datetime.datetime.now(zoneinfo.ZoneInfo("Europe/Warsaw")).date()


def invoice(number="FV/1/2026", issued=None, seller=None):
    """The fixture invoice with another number, issue date (default: today) or seller NIP."""
    text = INVOICE.decode("utf-8").replace("<P_2>FV/1/2026</P_2>", "<P_2>%s</P_2>" % number)
    text = text.replace("<P_1>2026-03-02</P_1>", "<P_1>%s</P_1>" % (issued or today()).isoformat())
    if seller is not None:
        text = text.replace("<NIP>5265877635</NIP>", "<NIP>%s</NIP>" % seller, 1)
    return text.encode("utf-8")


def upo_of(xml_bytes):
    document = etree.fromstring(xml_bytes)
    UPO_SCHEMA.assertValid(document)
    return document


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = RunningServer()
        cls.info = cls.server.info
        cls.numbers = iter(range(1, 100000))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.server.control("DELETE", "/faults")
        self.server.control("POST", "/config", {
            "accessTokenLifetime": 900, "invoicePendingPolls": 0, "authPendingPolls": 0,
            "sessionPendingPolls": 0, "clockOffset": 0})
        self.client = Client(self.info)
        self.addCleanup(self.client.close)

    def unique(self):
        return "FV/%d/2026" % next(self.numbers)

    def session(self):
        self.client.login_with_token()
        self.assertEqual(self.client.open_session().status, 201)

    def sent(self, plain, **options):
        answer = self.client.send(plain, **options)
        self.assertEqual(answer.status, 202, answer.body)
        return self.client.final_invoice_status(answer.json()["referenceNumber"])


class HappyPathTest(ServerTest):
    def test_login_send_status_upo_close(self):
        self.session()
        plain = invoice(self.unique())
        answer = self.client.send(plain)
        self.assertEqual(answer.status, 202, answer.body)
        reference = answer.json()["referenceNumber"]
        self.assertEqual(len(reference), 36)
        status = self.client.final_invoice_status(reference)
        self.assertEqual(status["status"]["code"], 200, status)
        number = status["ksefNumber"]
        self.assertTrue(ksef_number_valid(number), number)
        self.assertTrue(number.startswith(self.info["nip"] + "-"))
        self.assertEqual(status["invoicingMode"], "Online")

        upo = self.client.call("GET", "/sessions/%s/invoices/%s/upo" % (self.client.session,
                                                                        reference),
                               token=self.client.access_token)
        self.assertEqual(upo.status, 200)
        document = upo_of(upo.body)
        self.assertEqual(document.findtext("u:Dokument/u:NumerKSeFDokumentu", namespaces=UPO),
                         number)
        self.assertEqual(document.findtext("u:Dokument/u:SkrotDokumentu", namespaces=UPO),
                         status["invoiceHash"])
        by_number = self.client.call("GET", "/sessions/%s/invoices/ksef/%s/upo" % (
            self.client.session, number), token=self.client.access_token)
        self.assertEqual(by_number.body, upo.body)
        # The download address of the status answer needs no token.
        path = status["upoDownloadUrl"].split(str(self.info["port"]), 1)[1]
        connection = http.client.HTTPSConnection(
            "127.0.0.1", self.info["port"],
            context=ssl.create_default_context(cafile=self.info["caFile"]))
        self.addCleanup(connection.close)
        connection.request("GET", path)
        download = connection.getresponse()
        self.assertEqual(download.status, 200)
        self.assertEqual(download.read(), upo.body)

        self.assertEqual(self.client.close_session().status, 204)
        session = self.client.session_status().json()
        self.assertEqual(session["status"]["code"], 200, session)
        self.assertEqual((session["invoiceCount"], session["successfulInvoiceCount"],
                          session["failedInvoiceCount"]), (1, 1, 0))
        page = session["upo"]["pages"][0]
        collective = self.client.call("GET", "/sessions/%s/upo/%s" % (
            self.client.session, page["referenceNumber"]), token=self.client.access_token)
        self.assertEqual(collective.status, 200)
        self.assertEqual([e.text for e in upo_of(collective.body).findall(
            "u:Dokument/u:NumerKSeFDokumentu", UPO)], [number])
        # Nothing more goes into a closed session.
        self.assertEqual(self.client.send(invoice(self.unique())).codes(), [21180])

    def test_hundred_invoices_in_one_session(self):
        self.session()
        references = []
        for _ in range(100):
            answer = self.client.send(invoice(self.unique()))
            self.assertEqual(answer.status, 202, answer.body)
            references.append(answer.json()["referenceNumber"])
        numbers = {self.client.final_invoice_status(r)["ksefNumber"] for r in references}
        self.assertEqual(len(numbers), 100)
        self.client.close_session()
        session = self.client.session_status().json()
        self.assertEqual(session["successfulInvoiceCount"], 100)
        page = session["upo"]["pages"][0]
        collective = self.client.call("GET", "/sessions/%s/upo/%s" % (
            self.client.session, page["referenceNumber"]), token=self.client.access_token)
        self.assertEqual(len(upo_of(collective.body).findall("u:Dokument", UPO)), 100)

    def test_processing_states_are_polled_through(self):
        self.server.control("POST", "/config", {"invoicePendingPolls": 2,
                                                "authPendingPolls": 1,
                                                "sessionPendingPolls": 1})
        operation, status = self.client.finish_login(self.client.token_login_request())
        self.assertEqual(status["status"]["code"], 100)
        self.assertEqual(self.client.redeem(operation).codes(), [21301])
        again = self.client.call("GET", "/auth/" + operation["referenceNumber"],
                                 token=operation["authenticationToken"]["token"]).json()
        self.assertEqual(again["status"]["code"], 200)
        self.assertEqual(self.client.redeem(operation).status, 200)
        self.assertEqual(self.client.open_session().status, 201)
        reference = self.client.send(invoice(self.unique())).json()["referenceNumber"]
        codes = [self.client.invoice_status(reference).json()["status"]["code"]
                 for _ in range(3)]
        self.assertEqual(codes, [150, 150, 200])
        self.client.close_session()
        self.assertEqual([self.client.session_status().json()["status"]["code"]
                          for _ in range(2)], [170, 200])

    def test_problem_details_on_request(self):
        answer = self.client.call("POST", "/auth/ksef-token", {},
                                  headers={"X-Error-Format": "problem-details"})
        self.assertEqual(answer.status, 400)
        self.assertTrue(answer.headers["Content-Type"].startswith("application/problem+json"))
        self.assertEqual(answer.codes(), [21405])
        self.assertEqual(self.client.call("POST", "/auth/ksef-token", {}).codes(), [21405])


class LoginTest(ServerTest):
    def test_token_login_failures(self):
        challenge = self.client.challenge()
        cases = [
            ("unknown token", dict(token="20260101-EC-0000000000-0000000000-00|nip-1|x"),
             450, "Nieprawidłowy token"),
            ("another challenge's time", dict(timestamp_ms=challenge["timestampMs"] - 1),
             450, "Nieprawidłowy czas tokena"),
            ("a context without rights", dict(nip=self.info["otherNip"]), 415,
             "Brak przypisanych uprawnień"),
            ("another NIP's token", dict(token=self.info["otherNipKsefToken"]), 415,
             "Brak przypisanych uprawnień"),
        ]
        for name, options, code, detail in cases:
            with self.subTest(name):
                _, status = self.client.finish_login(self.client.token_login_request(**options))
                self.assertEqual(status["status"]["code"], code, status)
                self.assertIn(detail, status["status"]["details"])

    def test_token_encrypted_with_a_foreign_key(self):
        foreign = rsa.generate_private_key(public_exponent=65537, key_size=2048).public_key()
        _, status = self.client.finish_login(self.client.token_login_request(key=foreign))
        self.assertEqual(status["status"]["code"], 450)

    def test_challenge_once_and_known_key_only(self):
        challenge = self.client.challenge()
        self.assertEqual(self.client.token_login_request(challenge=challenge).status, 202)
        self.assertEqual(self.client.token_login_request(challenge=challenge).codes(), [21111])
        forged = dict(challenge, challenge=challenge["challenge"][:-2] + "00")
        self.assertEqual(self.client.token_login_request(challenge=forged).codes(), [21111])
        key, _ = self.client.public_key("KsefTokenEncryption")
        self.assertEqual(self.client.token_login_request(
            key=key, key_id="A" * 43 + "=").codes(), [21470])

    def test_tokens_once_then_refresh_on_expiry(self):
        operation, _ = self.client.finish_login(self.client.token_login_request())
        self.assertEqual(self.client.redeem(operation).status, 200)
        self.assertEqual(self.client.redeem(operation).codes(), [21301])
        self.assertEqual(self.client.open_session().status, 201)
        self.server.control("POST", "/expire-access-tokens")
        self.assertEqual(self.client.open_session().status, 401)
        refreshed = self.client.call("POST", "/auth/token/refresh",
                                     token=self.client.refresh_token)
        self.assertEqual(refreshed.status, 200, refreshed.body)
        self.client.access_token = refreshed.json()["accessToken"]["token"]
        self.assertEqual(self.client.open_session().status, 201)
        # A refresh token is no access token, nor the other way round.
        self.assertEqual(self.client.call("POST", "/auth/token/refresh",
                                          token=self.client.access_token).status, 401)

    def test_short_lived_access_tokens(self):
        self.server.control("POST", "/config", {"accessTokenLifetime": 0})
        self.client.login_with_token()
        self.assertEqual(self.client.open_session().status, 401)
        self.server.control("POST", "/config", {"accessTokenLifetime": 900})
        refreshed = self.client.call("POST", "/auth/token/refresh",
                                     token=self.client.refresh_token).json()
        self.client.access_token = refreshed["accessToken"]["token"]
        self.assertEqual(self.client.open_session().status, 201)


class RefusalTest(ServerTest):
    def test_hashes_and_sizes(self):
        self.session()

        def wrong_encrypted_hash(body):
            body["encryptedInvoiceHash"] = body["invoiceHash"]

        def wrong_encrypted_size(body):
            body["encryptedInvoiceSize"] += 16

        def wrong_plain_hash(body):
            body["invoiceHash"] = body["encryptedInvoiceHash"]

        def wrong_plain_size(body):
            body["invoiceSize"] += 1

        for tamper, code in ((wrong_encrypted_hash, 21403), (wrong_encrypted_size, 21402)):
            with self.subTest(tamper.__name__):
                self.assertEqual(self.client.send(invoice(self.unique()),
                                                  tamper=tamper).codes(), [code])
        for tamper in (wrong_plain_hash, wrong_plain_size):
            with self.subTest(tamper.__name__):
                status = self.sent(invoice(self.unique()), tamper=tamper)
                self.assertEqual(status["status"]["code"], 430, status)
                self.assertNotIn("ksefNumber", status)

    def test_wrong_keys(self):
        self.session()
        status = self.sent(invoice(self.unique()), key=bytes(range(32)))
        self.assertIn(status["status"]["code"], (430, 435), status)
        foreign = rsa.generate_private_key(public_exponent=65537, key_size=2048).public_key()
        self.assertEqual(self.client.open_session(raw_key=foreign).status, 201)
        self.assertEqual(self.client.session_status().json()["status"]["code"], 415)
        self.assertEqual(self.client.send(invoice(self.unique())).codes(), [21180])

    def test_documents_it_refuses(self):
        self.session()
        tomorrow = today() + datetime.timedelta(days=1)
        broken = invoice(self.unique()).replace(b"<P_15>123.00</P_15>", "<P_15>dużo</P_15>".encode())
        cases = [
            ("not the schema", broken, 450, "schem"),
            ("not XML", b"<Faktura>", 450, "XML"),
            ("a byte order mark", b"\xef\xbb\xbf" + invoice(self.unique()), 450, "BOM"),
            ("another seller", invoice(self.unique(), seller="7740001454"), 410, "NIP"),
            ("issued in the future", invoice(self.unique(), issued=tomorrow), 450, "P_1"),
            ("a processing instruction",
             invoice(self.unique()).replace(b"<Faktura", b"<?pi x?><Faktura", 1), 450,
             "instrukcj"),
        ]
        for name, plain, code, detail in cases:
            with self.subTest(name):
                status = self.sent(plain)
                self.assertEqual(status["status"]["code"], code, status)
                self.assertIn(detail, " ".join(status["status"]["details"]))

    def test_duplicates(self):
        self.session()
        plain = invoice(self.unique())
        first = self.sent(plain)
        self.assertEqual(first["status"]["code"], 200)
        # Another session, the same seller, kind and number: a duplicate, whatever the bytes.
        self.assertEqual(self.client.open_session().status, 201)
        second = self.sent(plain.replace(b"2026-03-02T09:30:00Z", b"2026-03-02T10:00:00Z"))
        self.assertEqual(second["status"]["code"], 440, second)
        self.assertEqual(second["status"]["extensions"]["originalKsefNumber"],
                         first["ksefNumber"])
        self.assertNotIn("ksefNumber", second)


class OfflineTest(ServerTest):
    def test_offline_mode_declared_and_automatic(self):
        self.session()
        declared = self.sent(invoice(self.unique()), offline=True)
        self.assertEqual(declared["invoicingMode"], "Offline")
        upo = self.client.call("GET", "/sessions/%s/invoices/%s/upo" % (
            self.client.session, declared["referenceNumber"]), token=self.client.access_token)
        self.assertEqual(upo_of(upo.body).findtext("u:Dokument/u:TrybWysylki",
                                                   namespaces=UPO), "Offline")
        online = self.sent(invoice(self.unique()), offline=False)
        self.assertEqual(online["invoicingMode"], "Online")
        # Issued on an earlier day than it reaches KSeF: offline although not declared.
        late = self.sent(invoice(self.unique(), issued=today() - datetime.timedelta(days=1)),
                         offline=False)
        self.assertEqual(late["invoicingMode"], "Offline")

    def test_technical_correction_of_a_rejected_offline_invoice(self):
        self.session()
        rejected = self.sent(invoice(self.unique(), seller="7740001454"), offline=True)
        self.assertEqual(rejected["status"]["code"], 410)

        def correcting(body):
            body["hashOfCorrectedInvoice"] = rejected["invoiceHash"]

        corrected = self.sent(invoice(self.unique()), offline=True, tamper=correcting)
        self.assertEqual(corrected["status"]["code"], 200)
        self.assertEqual(self.client.send(invoice(self.unique()), offline=True,
                                          tamper=correcting).codes(), [21166])

        def correcting_accepted(body):
            body["hashOfCorrectedInvoice"] = corrected["invoiceHash"]

        self.assertEqual(self.client.send(invoice(self.unique()), offline=True,
                                          tamper=correcting_accepted).codes(), [21167])


if __name__ == "__main__":
    unittest.main()

"""Faults on request: each for the next N calls of one endpoint, then the real answer."""

import base64
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import http.client

from cryptography import x509

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from selftest.client import OAEP, SCRIPT, Client, RunningServer  # noqa: E402
from selftest.test_online import invoice  # noqa: E402

SEND = "POST /sessions/online/{referenceNumber}/invoices"
OPEN = "POST /sessions/online"
CHALLENGE = "POST /auth/challenge"
STATUS = "GET /sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}"


class FaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = RunningServer()
        cls.numbers = iter(range(1, 100000))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.server.control("DELETE", "/faults")
        self.client = Client(self.server.info)
        self.addCleanup(self.client.close)

    def session(self):
        self.client.login_with_token()
        self.assertEqual(self.client.open_session().status, 201)

    def test_answers_instead_of_the_real_one(self):
        self.session()
        reference = self.client.send(invoice("F/%d" % next(self.numbers))).json()[
            "referenceNumber"]
        session = self.client.session
        calls = {
            CHALLENGE: lambda: self.client.call("POST", "/auth/challenge"),
            OPEN: lambda: self.client.open_session(),
            STATUS: lambda: self.client.invoice_status(reference, session),
        }
        real = {CHALLENGE: 200, OPEN: 201, STATUS: 200}
        cases = [
            (CHALLENGE, "429", 2, 3, 429),
            (OPEN, "401", 1, None, 401),
            (OPEN, "21470", 1, None, 400),
            (STATUS, "5xx", 2, 503, 503),
            (STATUS, "5xx", 1, None, 500),
            (CHALLENGE, "slow", 1, 0.2, 200),
        ]
        for endpoint, kind, count, arg, status in cases:
            with self.subTest(endpoint=endpoint, kind=kind):
                self.server.fault(endpoint, kind, count, arg)
                for _ in range(count):
                    answer = calls[endpoint]()
                    self.assertEqual(answer.status, status, answer.body)
                    if kind == "429":
                        self.assertEqual(answer.headers["Retry-After"], str(arg))
                        self.assertEqual(answer.json()["status"]["code"], 429)
                    if kind == "21470":
                        self.assertEqual(answer.codes(), [21470])
                self.assertEqual(calls[endpoint]().status, real[endpoint])
        applied = self.server.control("GET", "/state")["faultsApplied"]
        self.assertEqual(len(applied), sum(case[2] for case in cases))

    def test_no_answer_at_all(self):
        self.server.fault(CHALLENGE, "silent")
        silent = Client(self.server.info, timeout=1)
        self.addCleanup(silent.close)
        with self.assertRaises(socket.timeout):
            silent.call("POST", "/auth/challenge")
        self.server.fault(CHALLENGE, "drop")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.client.call("POST", "/auth/challenge")
        # Both faults are spent: the next call on a new connection is answered.
        self.assertEqual(self.client.call("POST", "/auth/challenge").status, 200)

    def test_invoice_refusals(self):
        self.session()
        for kind, code in (("440", 440), ("450", 450), ("435", 435)):
            with self.subTest(kind):
                self.server.fault(SEND, kind)
                answer = self.client.send(invoice("F/%d" % next(self.numbers)))
                self.assertEqual(answer.status, 202)
                status = self.client.final_invoice_status(answer.json()["referenceNumber"])
                self.assertEqual(status["status"]["code"], code, status)
                self.assertNotIn("ksefNumber", status)
                if kind == "440":
                    original = status["status"]["extensions"]["originalKsefNumber"]
                    self.assertRegex(original, r"^%s-\d{8}-[0-9A-F]{12}-[0-9A-F]{2}$" %
                                     self.server.info["nip"])
        # The corrected invoice, sent again, gets its number.
        answer = self.client.send(invoice("F/%d" % next(self.numbers)))
        self.assertEqual(self.client.final_invoice_status(
            answer.json()["referenceNumber"])["status"]["code"], 200)

    def test_key_rotation(self):
        self.session()
        _, old_id = self.client.public_key("SymmetricKeyEncryption")
        planned = self.server.control("POST", "/rotate", {"usage": "SymmetricKeyEncryption",
                                                          "emergency": False})
        published = self.client.call("GET", "/security/public-key-certificates").json()
        self.assertEqual({k["publicKeyId"] for k in published
                          if "SymmetricKeyEncryption" in k["usage"]},
                         {old_id, planned["publicKeyId"]})
        _, newest = self.client.public_key("SymmetricKeyEncryption")
        self.assertEqual(newest, planned["publicKeyId"])
        self.assertEqual(self.open_with(old_id).status, 201)
        # The state tells which key each session named, and its own key apart.
        sessions = self.server.control("GET", "/state")["sessions"]
        self.assertEqual(sessions[-1]["publicKeyId"], old_id)
        self.assertEqual(len({s["keyFingerprint"] for s in sessions}), len(sessions))

        self.server.control("POST", "/rotate", {"usage": "SymmetricKeyEncryption",
                                                "emergency": True})
        for withdrawn in (old_id, planned["publicKeyId"]):
            self.assertEqual(self.open_with(withdrawn).codes(), [21470])
        self.assertEqual(self.client.open_session().status, 201)

    def open_with(self, key_id):
        """Opens a session with the key of the given id, as a client that did not look again."""
        published = self.client.call("GET", "/security/public-key-certificates").json()
        chosen = [k for k in published if k["publicKeyId"] == key_id]
        key = (x509.load_der_x509_certificate(base64.b64decode(chosen[0]["certificate"]))
               .public_key() if chosen else self.client.public_key("SymmetricKeyEncryption")[0])
        return self.client.call("POST", "/sessions/online", {
            "formCode": {"systemCode": "FA (3)", "schemaVersion": "1-0E", "value": "FA"},
            "encryption": {
                "encryptedSymmetricKey": base64.b64encode(key.encrypt(os.urandom(32),
                                                                      OAEP)).decode(),
                "initializationVector": base64.b64encode(os.urandom(16)).decode(),
                "publicKeyId": key_id}}, token=self.client.access_token)

    def test_control_refuses_what_it_cannot_do(self):
        for body in ({"endpoint": "POST /nowhere", "kind": "429"},
                     {"endpoint": CHALLENGE, "kind": "teapot"},
                     {"endpoint": CHALLENGE, "kind": "440"},
                     {"endpoint": CHALLENGE, "kind": "429", "count": 0}):
            with self.subTest(body):
                with self.assertRaises(RuntimeError):
                    self.server.control("POST", "/faults", body)

    def test_garbage_does_not_stop_it(self):
        with socket.create_connection(("127.0.0.1", self.server.info["port"])) as plain:
            plain.sendall(b"GET / HTTP/1.1\r\n\r\n")  # no TLS at all
            plain.recv(100)
        for body in (b"{", b"[1]", b"\xff\xfe", b'{"challenge": 7}'):
            with self.subTest(body):
                answer = self.client.call("POST", "/auth/ksef-token", body, raw=True)
                self.assertEqual(answer.status, 400, answer.body)
                self.assertIn(answer.codes()[0], (21001, 21405))
        self.assertEqual(self.client.call("GET", "/nowhere").status, 404)
        self.assertEqual(self.client.call("POST", "/auth/challenge").status, 200)

    def test_start_leaves_a_folder_of_something_else_alone(self):
        folder = tempfile.mkdtemp(prefix="ksefserver-foreign-")
        self.addCleanup(shutil.rmtree, folder)
        kept = os.path.join(folder, "faktura.fvt")
        with open(kept, "w") as out:
            out.write("not the server's")
        result = subprocess.run(["bash", SCRIPT, "start", folder], capture_output=True,
                                text=True, check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not empty", result.stderr)
        self.assertEqual(os.listdir(folder), ["faktura.fvt"])

    def test_calls_are_counted(self):
        before = self.server.control("GET", "/state")["calls"].get(CHALLENGE, 0)
        for _ in range(3):
            self.client.call("POST", "/auth/challenge")
        self.assertEqual(self.server.control("GET", "/state")["calls"][CHALLENGE], before + 3)


if __name__ == "__main__":
    unittest.main()

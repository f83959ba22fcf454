"""A small KSeF client of the self-test's own, written from the documentation with Python's
standard library and python3-cryptography, to drive the test server."""

import base64
import hashlib
import http.client
import json
import os
import shutil
import ssl
import subprocess
import tempfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, padding
from cryptography.hazmat.primitives.asymmetric import padding as asymmetric
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), "ksef-server.sh")
FIXTURES = os.path.join(os.path.dirname(HERE), "fixtures")
OAEP = asymmetric.OAEP(mgf=asymmetric.MGF1(algorithm=hashes.SHA256()),
                       algorithm=hashes.SHA256(), label=None)
FORM_CODE = {"systemCode": "FA (3)", "schemaVersion": "1-0E", "value": "FA"}


def fixture(name) -> bytes:
    with open(os.path.join(FIXTURES, name), "rb") as source:
        return source.read()


def sha256_b64(data):
    return base64.b64encode(hashlib.sha256(data).digest()).decode("ascii")


def aes_encrypt(key, iv, plain):
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return encryptor.update(padded) + encryptor.finalize()


class RunningServer:
    """The server started by its script in a folder of its own, as the C++ tests start it."""

    def __init__(self, *extra):
        self.folder = tempfile.mkdtemp(prefix="ksefserver-")
        result = subprocess.run(["bash", SCRIPT, "start", self.folder, *extra],
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise RuntimeError("the server did not start: " + result.stderr)
        self.info_path = result.stdout.strip()
        with open(self.info_path, encoding="utf-8") as source:
            self.info = json.load(source)

    def control(self, method, path, body=None):
        result = subprocess.run(["bash", SCRIPT, "control", self.folder, method, path] +
                                ([json.dumps(body)] if body is not None else []),
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise RuntimeError("control %s %s failed: %s%s" % (method, path, result.stdout,
                                                               result.stderr))
        return json.loads(result.stdout) if result.stdout.strip() else None

    def fault(self, endpoint, kind, count=1, arg=None):
        self.control("POST", "/faults", {"endpoint": endpoint, "kind": kind, "count": count,
                                         "arg": arg})

    def stop(self):
        subprocess.run(["bash", SCRIPT, "stop", self.folder], check=True)
        shutil.rmtree(self.folder, ignore_errors=True)


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def codes(self):
        """The exception codes of a 400 answer, in either error format."""
        value = self.json()
        if "exception" in value:
            return [d["exceptionCode"] for d in value["exception"]["exceptionDetailList"]]
        return [e["code"] for e in value.get("errors", [])]


class Client:
    def __init__(self, info, timeout=30):
        self.info = info
        self.context = ssl.create_default_context(cafile=info["caFile"])
        self.timeout = timeout
        self.access_token = None
        self.refresh_token = None
        self.connection = None

    def call(self, method, path, body=None, token=None, headers=None, raw=False):
        if self.connection is None:
            self.connection = http.client.HTTPSConnection(info_host(self.info),
                                                          self.info["port"],
                                                          context=self.context,
                                                          timeout=self.timeout)
        all_headers = dict(headers or {})
        data = None
        if body is not None:
            data = body if raw else json.dumps(body).encode("utf-8")
            all_headers.setdefault("Content-Type", "application/json")
        if token:
            all_headers["Authorization"] = "Bearer " + token
        try:
            self.connection.request(method, "/v2" + path, body=data, headers=all_headers)
            answer = self.connection.getresponse()
            return Answer(answer.status, answer.headers, answer.read())
        except Exception:
            self.connection.close()
            self.connection = None
            raise

    def close(self):
        if self.connection is not None:
            self.connection.close()
            self.connection = None

    # --- the documented steps ----------------------------------------------------------------

    def public_key(self, usage):
        """The certificate of the usage valid now with the latest start."""
        answer = self.call("GET", "/security/public-key-certificates")
        assert answer.status == 200, answer.body
        chosen = sorted((c for c in answer.json() if usage in c["usage"]),
                        key=lambda c: c["validFrom"])[-1]
        cert = x509.load_der_x509_certificate(base64.b64decode(chosen["certificate"]))
        return cert.public_key(), chosen["publicKeyId"]

    def challenge(self):
        answer = self.call("POST", "/auth/challenge")
        assert answer.status == 200, answer.body
        return answer.json()

    def token_login_request(self, token=None, nip=None, challenge=None, timestamp_ms=None,
                            key=None, key_id=None):
        challenge = challenge or self.challenge()
        if key is None:
            key, key_id = self.public_key("KsefTokenEncryption")
        plain = "%s|%d" % (token or self.info["ksefToken"],
                           challenge["timestampMs"] if timestamp_ms is None else timestamp_ms)
        body = {
            "challenge": challenge["challenge"],
            "contextIdentifier": {"type": "Nip", "value": nip or self.info["nip"]},
            "encryptedToken": base64.b64encode(key.encrypt(plain.encode(), OAEP)).decode(),
        }
        if key_id:
            body["publicKeyId"] = key_id
        return self.call("POST", "/auth/ksef-token", body)

    def finish_login(self, started):
        assert started.status == 202, started.body
        operation = started.json()
        status = self.call("GET", "/auth/" + operation["referenceNumber"],
                           token=operation["authenticationToken"]["token"])
        assert status.status == 200, status.body
        return operation, status.json()

    def redeem(self, operation):
        answer = self.call("POST", "/auth/token/redeem",
                           token=operation["authenticationToken"]["token"])
        if answer.status == 200:
            tokens = answer.json()
            self.access_token = tokens["accessToken"]["token"]
            self.refresh_token = tokens["refreshToken"]["token"]
        return answer

    def login_with_token(self):
        operation, status = self.finish_login(self.token_login_request())
        assert status["status"]["code"] == 200, status
        assert self.redeem(operation).status == 200

    def open_session(self, key=None, raw_key=None):
        public, key_id = self.public_key("SymmetricKeyEncryption")
        self.key = os.urandom(32) if key is None else key
        self.iv = os.urandom(16)
        wrapped = (public if raw_key is None else raw_key).encrypt(self.key, OAEP)
        answer = self.call("POST", "/sessions/online", {
            "formCode": FORM_CODE,
            "encryption": {"encryptedSymmetricKey": base64.b64encode(wrapped).decode(),
                           "initializationVector": base64.b64encode(self.iv).decode(),
                           "publicKeyId": key_id},
        }, token=self.access_token)
        if answer.status == 201:
            self.session = answer.json()["referenceNumber"]
        return answer

    def send(self, plain, key=None, offline=None, tamper=None):
        encrypted = aes_encrypt(key or self.key, self.iv, plain)
        body = {
            "invoiceHash": sha256_b64(plain),
            "invoiceSize": len(plain),
            "encryptedInvoiceHash": sha256_b64(encrypted),
            "encryptedInvoiceSize": len(encrypted),
            "encryptedInvoiceContent": base64.b64encode(encrypted).decode(),
        }
        if offline is not None:
            body["offlineMode"] = offline
        if tamper:
            tamper(body)
        return self.call("POST", "/sessions/online/%s/invoices" % self.session, body,
                         token=self.access_token)

    def invoice_status(self, reference, session=None):
        return self.call("GET", "/sessions/%s/invoices/%s" % (session or self.session, reference),
                         token=self.access_token)

    def final_invoice_status(self, reference):
        """Polls until the invoice is processed (the server counts polls, it does not time)."""
        for _ in range(100):
            answer = self.invoice_status(reference)
            assert answer.status == 200, answer.body
            if answer.json()["status"]["code"] >= 200:
                return answer.json()
        raise AssertionError("the invoice stayed in processing")

    def close_session(self):
        return self.call("POST", "/sessions/online/%s/close" % self.session,
                         token=self.access_token)

    def session_status(self):
        return self.call("GET", "/sessions/%s" % self.session, token=self.access_token)


def info_host(info):
    return info["host"]

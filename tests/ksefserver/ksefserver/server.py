"""The HTTPS server: routing, the faults the tests ask for, the control endpoints."""

import base64
import hashlib
import hmac
import http.server
import json
import os
import re
import secrets
import select
import ssl
import threading
import time
import urllib.parse

from . import answers
from .answers import Answer, ApiError, Forbidden, Unauthorized, json_answer
from .api import Api
from .faults import INVOICE_KINDS, KINDS, Faults
from .invoice import InvoiceChecker
from .numbers import Numbering
from .pki import TestPki
from .qr import QrVerifier
from .state import State
from .upo import UpoWriter
from .xades import XadesVerifier

BASE = "/v2"
MAX_BODY = 16 * 1024 * 1024
SEND = "POST /sessions/online/{referenceNumber}/invoices"

# (method, path template as open-api.json writes it, handler); specific paths first.
ROUTES = [
    ("GET", "/security/public-key-certificates", "public_keys"),
    ("POST", "/auth/challenge", "challenge"),
    ("POST", "/auth/ksef-token", "ksef_token_login"),
    ("POST", "/auth/xades-signature", "xades_login"),
    ("POST", "/auth/token/redeem", "redeem"),
    ("POST", "/auth/token/refresh", "refresh"),
    ("DELETE", "/auth/sessions/current", "logout"),
    ("GET", "/auth/{referenceNumber}", "login_status"),
    ("POST", "/sessions/online", "open_session"),
    ("POST", "/sessions/online/{referenceNumber}/invoices", "send_invoice"),
    ("POST", "/sessions/online/{referenceNumber}/close", "close_session"),
    ("GET", "/sessions/{referenceNumber}", "session_status"),
    ("GET", "/sessions/{referenceNumber}/invoices", "session_invoices"),
    ("GET", "/sessions/{referenceNumber}/invoices/failed", "failed_invoices"),
    ("GET", "/sessions/{referenceNumber}/invoices/ksef/{ksefNumber}/upo",
     "invoice_upo_by_ksef_number"),
    ("GET", "/sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}",
     "invoice_status"),
    ("GET", "/sessions/{referenceNumber}/invoices/{invoiceReferenceNumber}/upo", "invoice_upo"),
    ("GET", "/sessions/{referenceNumber}/upo/{upoReferenceNumber}", "session_upo"),
]
ENDPOINTS = {"%s %s" % (method, template) for method, template, _ in ROUTES}


def compile_route(template):
    pattern = re.sub(r"\{(\w+)\}", r"(?P<\1>[^/]+)", template)
    return re.compile("^%s$" % pattern)


COMPILED = [(method, template, compile_route(template), handler)
            for method, template, handler in ROUTES]


class Request:
    def __init__(self, method, path, query, headers, body, client_ip):
        self.method = method
        self.path = path
        self.query = query
        self.headers = headers
        self.body = body
        self.client_ip = client_ip


class KsefTestServer:
    """Everything one run of the server holds; `serve` answers until `stop`."""

    def __init__(self, folder, nip, other_nip, schema_dir, schemas):
        self.folder = folder
        self.nip = nip
        self.other_nip = other_nip
        self.state = State()
        self.numbers = Numbering()
        self.faults = Faults()
        self.control_secret = secrets.token_hex(16)
        self.key_password = secrets.token_hex(8)
        self.pki = TestPki(folder, nip, other_nip, self.key_password.encode("ascii"))
        self.ministry = list(self.pki.ministry)
        self.checker = InvoiceChecker(os.path.join(schema_dir, "schemat.xsd"))
        self.upo = UpoWriter(os.path.join(schemas, "upo-v4-3.xsd"))
        self.xades = XadesVerifier(schemas, self.pki)
        self.api = Api(self)
        self.qr = QrVerifier(self)
        self.tokens = {}
        for role, token_nip in (("ksefToken", nip), ("otherNipKsefToken", other_nip)):
            self.tokens[role] = self.new_ksef_token(token_nip)
        self.stopping = threading.Event()
        self._storage_key = secrets.token_bytes(16)
        self.httpd = None
        self.port = None

    def new_ksef_token(self, nip):
        with self.state.lock:
            reference = self.numbers.reference("EC", self.state.today())
            token = "%s|nip-%s|%s" % (reference, nip, secrets.token_hex(32))
            self.state.ksef_tokens[token] = (nip, reference)
        return token

    def url(self):
        return "https://127.0.0.1:%d" % self.port

    def storage_url(self, session_reference):
        return "%s/storage/%s" % (self.url(), session_reference)

    def storage_signature(self, reference):
        return hmac.new(self._storage_key, reference.encode(), hashlib.sha256).hexdigest()[:32]

    def listen(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(self.pki.files["tlsCert"], self.pki.files["tlsKey"])
        self.httpd = ThreadingServer(("127.0.0.1", 0), Handler)
        self.httpd.ksef = self
        self.httpd.ksef_log = make_log(self.folder)
        # The handshake happens on the request's own thread, so a silent client stalls only
        # itself.
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True,
                                                do_handshake_on_connect=False)
        self.port = self.httpd.server_address[1]

    def info(self) -> dict:
        files = dict(self.pki.files)
        token_file = os.path.join(self.folder, "ksef-token.txt")
        with open(os.open(token_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
            out.write(self.tokens["ksefToken"])
        files["ksefTokenFile"] = token_file
        return {
            "url": self.url() + BASE,
            "host": "127.0.0.1",
            "port": self.port,
            "pid": os.getpid(),
            "caFile": self.pki.files["tlsCa"],
            "qrUrl": self.url() + "/qr",
            "controlUrl": self.url() + "/control",
            "controlSecret": self.control_secret,
            "nip": self.nip,
            "otherNip": self.other_nip,
            "ksefToken": self.tokens["ksefToken"],
            "otherNipKsefToken": self.tokens["otherNipKsefToken"],
            "keyPassword": self.key_password,
            "files": files,
        }

    def serve(self):
        self.httpd.serve_forever(poll_interval=0.2)

    def stop(self):
        self.stopping.set()
        self.httpd.shutdown()

    # --- control ------------------------------------------------------------------------------

    def control(self, request) -> Answer:
        if not hmac.compare_digest(request.headers.get("X-Control-Secret", ""),
                                   self.control_secret):
            return json_answer(403, {"error": "wrong control secret"})
        path = request.path[len("/control"):]
        try:
            body = json.loads(request.body.decode("utf-8")) if request.body else {}
        except ValueError:
            return json_answer(400, {"error": "body is not JSON"})
        try:
            if request.method == "POST" and path == "/faults":
                endpoint = body.get("endpoint")
                kind = str(body.get("kind"))
                if endpoint not in ENDPOINTS:
                    raise ValueError("unknown endpoint %r" % endpoint)
                if kind in INVOICE_KINDS and endpoint != SEND:
                    raise ValueError("fault %s applies to %s only" % (kind, SEND))
                if kind not in KINDS:
                    raise ValueError("unknown fault kind %r" % kind)
                self.faults.add(endpoint, kind, int(body.get("count", 1)), body.get("arg"))
                return Answer(204)
            if request.method == "DELETE" and path == "/faults":
                self.faults.clear()
                return Answer(204)
            if request.method == "POST" and path == "/config":
                with self.state.lock:
                    self.state.settings.update(body)
                return Answer(204)
            if request.method == "POST" and path == "/expire-access-tokens":
                with self.state.lock:
                    self.state.access_generation += 1
                return Answer(204)
            if request.method == "POST" and path == "/rotate":
                return self.rotate(body)
            if request.method == "POST" and path == "/tokens":
                nip = body.get("nip")
                if not isinstance(nip, str) or not re.fullmatch(r"\d{10}", nip):
                    raise ValueError("nip must be ten digits")
                return json_answer(200, {"token": self.new_ksef_token(nip)})
            if request.method == "GET" and path == "/state":
                return json_answer(200, self.summary())
        except ValueError as error:
            return json_answer(400, {"error": str(error)})
        return json_answer(404, {"error": "no such control endpoint"})

    def rotate(self, body):
        """A new key pair for a usage; an emergency rotation withdraws the old one at once,
        a planned one keeps it published and accepted beside the new one."""
        usage = body.get("usage", "SymmetricKeyEncryption")
        if usage not in ("KsefTokenEncryption", "SymmetricKeyEncryption"):
            raise ValueError("unknown usage %r" % usage)
        emergency = bool(body.get("emergency", True))
        fresh = self.pki.new_ministry_key(usage, not_before=self.state.now())
        with self.state.lock:
            if emergency:
                for key in self.ministry:
                    if key.usage == usage:
                        key.withdrawn = True
            self.ministry.append(fresh)
        return json_answer(200, fresh.published())

    def summary(self):
        with self.state.lock:
            return {
                "calls": dict(self.state.calls),
                "faultsApplied": ["%s %s" % entry for entry in self.faults.log],
                "faultsPending": self.faults.pending(),
                "logins": [{"referenceNumber": l.reference, "nip": l.nip, "method": l.method,
                            "status": l.final_status[0], "redeemed": l.redeemed,
                            "publicKeyId": l.public_key_id}
                           for l in self.state.logins.values()],
                "sessions": [{
                    "referenceNumber": s.reference,
                    "status": s.status[0],
                    "publicKeyId": s.public_key_id,
                    "keyFingerprint": s.key_fingerprint,
                    "initializationVector": base64.b64encode(s.iv).decode("ascii"),
                    "invoices": [{
                        "referenceNumber": i.reference,
                        "status": (i.final_status or i.status)[0],
                        "ksefNumber": i.ksef_number,
                        "invoiceNumber": i.facts.number if i.facts else None,
                        "invoicingMode": i.mode,
                    } for i in s.invoices],
                } for s in self.state.sessions.values()],
            }


class ThreadingServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as separate writes: without this each answer waits for the
    # peer's delayed acknowledgement.
    disable_nagle_algorithm = True
    server_version = "KalmenoKsefTest/1.0"
    timeout = 120

    def version_string(self):
        return self.server_version

    def setup(self):
        super().setup()
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.close_connection = True
            self.handshake_failed = True
            return
        self.handshake_failed = False

    def handle(self):
        if not self.handshake_failed:
            super().handle()

    def log_message(self, format, *args):
        # Requests are logged by `answer`, without their headers (tokens stay out of logs).
        pass

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_DELETE(self):
        self.dispatch()

    def do_PUT(self):
        self.dispatch()

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
                if len(body) > MAX_BODY:
                    raise ValueError("body too large")
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise ValueError("body too large")
        return self.rfile.read(length) if length else b""

    def dispatch(self):
        ksef = self.server.ksef
        parsed = urllib.parse.urlsplit(self.path)
        try:
            body = self.read_body()
        except ValueError:
            self.answer(Answer(413, b"", None))
            self.close_connection = True
            return
        request = Request(self.command, parsed.path, urllib.parse.parse_qs(parsed.query),
                          self.headers, body, self.client_address[0])
        problem = self.headers.get("X-Error-Format", "").lower() == "problem-details"
        if parsed.path.startswith("/control/"):
            self.answer(ksef.control(request))
            return
        if parsed.path.startswith("/storage/") and self.command == "GET":
            self.answer(self.stored(request))
            return
        if parsed.path.startswith("/qr/") and self.command == "GET":
            self.answer(self.verify_qr(parsed.path))
            return
        if not parsed.path.startswith(BASE + "/"):
            self.answer(json_answer(404, {"title": "Not Found", "status": 404}))
            return
        path = parsed.path[len(BASE):]
        for method, template, pattern, handler in COMPILED:
            match = pattern.match(path)
            if match and method == self.command:
                break
        else:
            self.answer(json_answer(404, {"title": "Not Found", "status": 404,
                                          "instance": parsed.path}))
            return
        endpoint = "%s %s" % (method, template)
        with ksef.state.lock:
            ksef.state.calls[endpoint] = ksef.state.calls.get(endpoint, 0) + 1
        fault = ksef.faults.take(endpoint)
        if fault is not None:
            answer = self.apply_fault(fault, parsed.path, problem)
            if answer is not None:
                self.answer(answer, endpoint)
                return
            if self.close_connection:
                return
        arguments = {k: urllib.parse.unquote(v) for k, v in match.groupdict().items()}
        if handler == "send_invoice":
            arguments["fault"] = fault if fault is not None and \
                fault.kind in INVOICE_KINDS else None
        try:
            answer = getattr(ksef.api, handler)(request, **arguments)
        except ApiError as error:
            answer = answers.error_answer(error, parsed.path, problem)
        except Unauthorized as error:
            answer = answers.unauthorized_answer(error.detail, parsed.path)
        except Forbidden as error:
            answer = answers.forbidden_answer(error, parsed.path)
        except Exception as error:  # a fault of this server: say so, keep serving
            self.server.ksef_log("error in %s: %r" % (endpoint, error))
            answer = answers.server_error_answer(500, parsed.path)
        self.answer(answer, endpoint)

    def apply_fault(self, fault, path, problem):
        """The answer a fault gives instead of the real one; None to go on (slow, invoice
        faults) or when the connection is held or dropped."""
        kind = fault.kind
        if kind == "429":
            return answers.too_many_answer(int(fault.arg or 1), path, problem)
        if kind == "401":
            return answers.unauthorized_answer("Token wygasł.", path)
        if kind == "21470":
            return answers.error_answer(ApiError(
                21470, "Przesłany identyfikator klucza jest nieznany lub wskazuje na wycofany "
                       "klucz.", ["Klucz nie jest wspierany."]), path, problem)
        if kind == "5xx":
            return answers.server_error_answer(int(fault.arg or 500), path)
        if kind == "slow":
            # The server's own delay before it answers; ends early when the server stops.
            self.server.ksef.stopping.wait(float(fault.arg or 2))
            return None
        if kind == "silent":
            self.hold()
            self.close_connection = True
            return None
        if kind == "drop":
            self.close_connection = True
            return None
        return None

    def hold(self):
        """Keeps the connection open without a word until the client closes it (or sends
        anything more) or the server stops."""
        while not self.server.ksef.stopping.is_set():
            readable, _, _ = select.select([self.request], [], [], 0.2)
            if readable:
                return

    def verify_qr(self, path):
        parts = [urllib.parse.unquote(p) for p in path.split("/")[2:]]
        if len(parts) == 4 and parts[0] == "invoice":
            return self.server.ksef.qr.invoice(*parts[1:])
        if len(parts) == 7 and parts[0] == "certificate":
            return self.server.ksef.qr.certificate(self.headers.get("Host", ""), path, parts[1:])
        return json_answer(404, {"valid": False, "reason": "Nieznany link."})

    def stored(self, request):
        parts = request.path.split("/")
        # /storage/{session}/{invoice-upo|session-upo}/{reference}
        if len(parts) == 5 and parts[3] in ("invoice-upo", "session-upo"):
            signature = request.query.get("sig", [""])[0]
            document = self.server.ksef.api.stored_upo(parts[3], parts[2], parts[4], signature)
            if document is not None:
                return Api.upo_answer(document)
        return json_answer(404, {"title": "Not Found", "status": 404})

    def answer(self, answer, endpoint=None):
        try:
            self.send_response(answer.status)
            if answer.content_type:
                self.send_header("Content-Type", answer.content_type)
            for name, value in answer.headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(answer.body)))
            if self.close_connection:
                self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(answer.body)
            self.wfile.flush()
        except (OSError, ssl.SSLError):
            self.close_connection = True
        self.server.ksef_log("%s %s -> %d%s" % (self.command, self.path.split("?")[0],
                                                answer.status,
                                                " [%s]" % endpoint if endpoint else ""))


def make_log(folder):
    lock = threading.Lock()
    path = os.path.join(folder, "access.log")

    def log(line):
        with lock, open(path, "a", encoding="utf-8") as out:
            out.write("%s %s\n" % (time.strftime("%H:%M:%S"), line))

    return log

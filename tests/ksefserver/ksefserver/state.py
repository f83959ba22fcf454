"""What the test server remembers: challenges, logins, tokens, sessions, invoices."""

import base64
import datetime
import hashlib
import hmac
import json
import secrets
import threading
import zoneinfo

WARSAW = zoneinfo.ZoneInfo("Europe/Warsaw")


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def b64url_decode(text: str) -> bytes:
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Jwt:
    """HS256 tokens signed with the run's secret; KSeF's tokens are JWTs as well."""

    def __init__(self):
        self._secret = secrets.token_bytes(32)

    def make(self, claims: dict) -> str:
        header = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode())
        body = b64url(json.dumps(claims, separators=(",", ":")).encode())
        signature = hmac.new(self._secret, ("%s.%s" % (header, body)).encode(),
                             hashlib.sha256).digest()
        return "%s.%s.%s" % (header, body, b64url(signature))

    def read(self, token: str):
        """The claims of a token this server signed, or None."""
        parts = token.split(".")
        if len(parts) != 3:
            return None
        expected = hmac.new(self._secret, ("%s.%s" % (parts[0], parts[1])).encode(),
                            hashlib.sha256).digest()
        try:
            if not hmac.compare_digest(expected, b64url_decode(parts[2])):
                return None
            return json.loads(b64url_decode(parts[1]))
        except (ValueError, UnicodeDecodeError):
            return None


class Challenge:
    def __init__(self, value, moment):
        self.value = value
        self.moment = moment  # with millisecond precision, as handed out
        self.used = False

    @property
    def milliseconds(self):
        return int(self.moment.timestamp() * 1000)


class Login:
    """One authentication operation (POST /auth/ksef-token or /auth/xades-signature)."""

    def __init__(self, reference, nip, method, start):
        self.reference = reference
        self.nip = nip
        self.method = method  # "Token" or "InternalCertificate"
        self.start = start
        self.status = (100, "Uwierzytelnianie w toku", None)
        self.final_status = (200, "Uwierzytelnianie zakończone sukcesem", None)
        self.pending_polls = 0
        self.redeemed = False
        self.revoked = False
        self.last_refresh = None
        self.refresh_valid_until = None
        self.token_reference = None  # the KSeF token's reference number, for a token login
        self.public_key_id = None  # as the client named it
        self.document_hash = None  # the signed AuthTokenRequest's SHA-256, for a XAdES login


class Session:
    def __init__(self, reference, nip, login, created, key, iv, status):
        self.reference = reference
        self.nip = nip
        self.login = login
        self.created = created
        self.updated = created
        self.valid_until = created + datetime.timedelta(hours=12)
        self.key = key
        self.iv = iv
        self.status = status  # (code, description, details)
        self.invoices = []
        self.closed = False
        self.pending_polls = 0
        self.upo_reference = None
        self.upo = None
        self.public_key_id = None  # as the client named it
        self.key_fingerprint = None  # of the symmetric key, so tests can tell keys apart


class Invoice:
    def __init__(self, reference, session, ordinal, invoicing_date, invoice_hash, offline):
        self.reference = reference
        self.session = session
        self.ordinal = ordinal
        self.invoicing_date = invoicing_date
        self.acquisition_date = None
        self.invoice_hash = invoice_hash
        self.offline = offline
        self.mode = "Offline" if offline else "Online"
        self.facts = None
        self.ksef_number = None
        self.status = (100, "Faktura przyjęta do dalszego przetwarzania", None, None)
        self.final_status = None  # (code, description, details, extensions)
        self.pending_polls = 0
        self.upo = None
        self.corrected_hash = None
        self.corrected_by = None


class Settings:
    """What the tests may change while the server runs (POST /control/config)."""

    FIELDS = {
        "accessTokenLifetime": 900,  # seconds
        "refreshTokenLifetime": 7 * 24 * 3600,
        "authenticationTokenLifetime": 900,
        "authPendingPolls": 0,  # status answers "w toku" this many times before the result
        "invoicePendingPolls": 0,
        "sessionPendingPolls": 0,
        "clockOffset": 0,  # seconds added to the server's clock (dates of invoices, expiry)
    }

    def __init__(self):
        self.values = dict(self.FIELDS)

    def update(self, changes: dict):
        for key, value in changes.items():
            if key not in self.FIELDS:
                raise ValueError("unknown setting %r" % key)
            if not isinstance(value, (int, float)) or isinstance(value, bool):
                raise ValueError("setting %r must be a number" % key)
            self.values[key] = value

    def __getitem__(self, key):
        return self.values[key]


class State:
    """Everything above, behind one lock."""

    def __init__(self):
        self.lock = threading.RLock()
        self.settings = Settings()
        self.jwt = Jwt()
        self.challenges = {}
        self.logins = {}
        self.ksef_tokens = {}  # token -> (nip, reference number)
        self.sessions = {}
        self.invoices = {}  # reference -> Invoice
        self.accepted = {}  # (seller NIP, kind, number) -> Invoice, the duplicate rule's index
        self.calls = {}  # endpoint -> number of calls, for the tests to read back
        # Access tokens of an earlier generation are expired (POST /control/expire-access-tokens).
        self.access_generation = 0

    def now(self) -> datetime.datetime:
        moment = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(
            seconds=self.settings["clockOffset"])
        return moment.replace(microsecond=moment.microsecond // 1000 * 1000)

    def today(self) -> datetime.date:
        """The calendar day in Poland, which KSeF's date rules go by."""
        return self.now().astimezone(WARSAW).date()

"""The KSeF 2.0 endpoints the program uses, as open-api.json describes them."""

import base64
import binascii
import datetime
import hashlib
import json
import secrets
import threading

from cryptography.hazmat.primitives import hashes, padding
from cryptography.hazmat.primitives.asymmetric import padding as asymmetric
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from .answers import Answer, ApiError, Unauthorized, invalid_input, json_answer
from .invoice import Refusal
from .state import Challenge, Invoice, Login, Session, WARSAW

OAEP = asymmetric.OAEP(mgf=asymmetric.MGF1(algorithm=hashes.SHA256()),
                       algorithm=hashes.SHA256(), label=None)
FORM_CODE = {"systemCode": "FA (3)", "schemaVersion": "1-0E", "value": "FA"}
INVOICE_LIMIT = 10000
UPO_PAGE = 10000


def stamp(moment):
    return moment.isoformat(timespec="milliseconds")


def decode_base64(value, field):
    if not isinstance(value, str):
        raise invalid_input("Pole %s musi być tekstem Base64." % field)
    try:
        return base64.b64decode(value, validate=True)
    except (binascii.Error, ValueError):
        raise invalid_input("Pole %s nie jest poprawnym Base64." % field)


def parse_json(body: bytes) -> dict:
    try:
        value = json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise ApiError(21001, "Nieczytelna treść.")
    if not isinstance(value, dict):
        raise invalid_input("Treść żądania musi być obiektem JSON.")
    return value


def required(body, field, kind=str):
    value = body.get(field)
    if value is None:
        raise invalid_input("Pole %s jest wymagane." % field)
    if kind is int and (not isinstance(value, int) or isinstance(value, bool)):
        raise invalid_input("Pole %s musi być liczbą całkowitą." % field)
    if kind is not int and not isinstance(value, kind):
        raise invalid_input("Pole %s ma nieprawidłowy typ." % field)
    return value


def sha256_b64(data: bytes) -> str:
    return base64.b64encode(hashlib.sha256(data).digest()).decode("ascii")


class Api:
    """Handlers take (request, **path parameters) and return an Answer or raise an error."""

    def __init__(self, server):
        self.server = server
        self.state = server.state
        self.numbers = server.numbers
        self._checker_lock = threading.Lock()

    # --- tokens in the Authorization header -------------------------------------------------

    def bearer(self, request, kind):
        header = request.headers.get("Authorization", "")
        if not header.startswith("Bearer "):
            raise Unauthorized()
        claims = self.state.jwt.read(header[len("Bearer "):].strip())
        if not claims or claims.get("token-type") != kind:
            raise Unauthorized("Nieprawidłowy token.")
        now = self.state.now().timestamp()
        if claims.get("exp", 0) <= now:
            raise Unauthorized("Token wygasł.")
        login = self.state.logins.get(claims.get("operation-reference-number"))
        if login is None or login.revoked:
            raise Unauthorized("Token unieważniony.")
        if kind == "ContextToken" and claims.get("generation") != self.state.access_generation:
            raise Unauthorized("Token wygasł.")
        return login, claims

    def access(self, request):
        login, _ = self.bearer(request, "ContextToken")
        return login

    def token(self, kind, login, lifetime, now):
        valid_until = now + datetime.timedelta(seconds=lifetime)
        value = self.state.jwt.make({
            "token-type": kind,
            "context-identifier-type": "Nip",
            "context-identifier-value": login.nip,
            "authentication-method": login.method,
            "operation-reference-number": login.reference,
            "jti": secrets.token_hex(8),
            "generation": self.state.access_generation,
            "exp": valid_until.timestamp(),
            "iat": now.timestamp(),
            "iss": "kalmeno-ksef-test",
            "aud": "kalmeno-ksef-test",
        })
        return {"token": value, "validUntil": stamp(valid_until)}

    # --- public keys --------------------------------------------------------------------------

    def public_keys(self, request):
        with self.state.lock:
            keys = [key.published() for key in self.server.ministry if not key.withdrawn]
        return json_answer(200, keys)

    def ministry_key(self, usage, key_id):
        """The key a client named (or, when it named none, every key of that usage)."""
        keys = [k for k in self.server.ministry if k.usage == usage and not k.withdrawn]
        if key_id is None:
            return keys
        if not isinstance(key_id, str):
            raise invalid_input("Pole publicKeyId ma nieprawidłowy typ.")
        chosen = [k for k in keys if k.key_id == key_id]
        if not chosen:
            raise ApiError(21470, "Przesłany identyfikator klucza jest nieznany lub wskazuje na "
                                  "wycofany klucz.",
                           ["Klucz o identyfikatorze %s nie jest wspierany." % key_id])
        return chosen

    # --- logging in ---------------------------------------------------------------------------

    def challenge(self, request):
        with self.state.lock:
            now = self.state.now()
            value = self.numbers.reference("CR", now.date())
            self.state.challenges[value] = Challenge(value, now)
        return json_answer(200, {"challenge": value, "timestamp": stamp(now),
                                 "timestampMs": int(now.timestamp() * 1000),
                                 "clientIp": request.client_ip})

    def take_challenge(self, value):
        """The challenge, once: unknown, used or older than ten minutes is refused."""
        challenge = self.state.challenges.get(value)
        if challenge is None or challenge.used or \
                self.state.now() - challenge.moment > datetime.timedelta(minutes=10):
            raise ApiError(21111, "Nieprawidłowe wyzwanie autoryzacyjne.")
        challenge.used = True
        return challenge

    def start_login(self, nip, method, outcome):
        now = self.state.now()
        login = Login(self.numbers.reference("AU", now.date()), nip, method, now)
        login.final_status = outcome
        login.pending_polls = int(self.state.settings["authPendingPolls"])
        if login.pending_polls <= 0:
            login.status = outcome
        self.state.logins[login.reference] = login
        token = self.token("OperationToken", login,
                           self.state.settings["authenticationTokenLifetime"], now)
        return login, json_answer(202, {"referenceNumber": login.reference,
                                        "authenticationToken": token})

    def ksef_token_login(self, request):
        body = parse_json(request.body)
        challenge_value = required(body, "challenge")
        context = required(body, "contextIdentifier", dict)
        context_type = required(context, "type")
        nip = required(context, "value")
        encrypted = decode_base64(required(body, "encryptedToken"), "encryptedToken")
        if context_type not in ("Nip", "InternalId", "NipVatUe", "PeppolId"):
            raise invalid_input("Nieznany typ identyfikatora kontekstu %s." % context_type)
        with self.state.lock:
            keys = self.ministry_key("KsefTokenEncryption", body.get("publicKeyId"))
            challenge = self.take_challenge(challenge_value)
            outcome = self.check_ksef_token(keys, encrypted, challenge, context_type, nip)
            login, answer = self.start_login(nip, "Token", outcome[0])
            login.token_reference = outcome[1]
            login.public_key_id = body.get("publicKeyId")
        return answer

    def check_ksef_token(self, keys, encrypted, challenge, context_type, nip):
        """(the login's final status, the token's reference number)."""
        failed = "Uwierzytelnianie zakończone niepowodzeniem z powodu błędnego tokenu"
        plain = None
        for key in keys:
            try:
                plain = key.key.decrypt(encrypted, OAEP)
                break
            except ValueError:
                continue
        if plain is None:
            return (450, failed, ["Nieprawidłowy token"]), None
        text = plain.decode("utf-8", "replace")
        token, _, stamp_ms = text.rpartition("|")
        known = self.state.ksef_tokens.get(token)
        if known is None:
            return (450, failed, ["Nieprawidłowy token"]), None
        if stamp_ms != str(challenge.milliseconds):
            return (450, failed, ["Nieprawidłowy czas tokena"]), known[1]
        if context_type != "Nip" or known[0] != nip:
            return (415, "Uwierzytelnianie zakończone niepowodzeniem",
                    ["Brak przypisanych uprawnień"]), known[1]
        return (200, "Uwierzytelnianie zakończone sukcesem", None), known[1]

    def xades_login(self, request):
        # verifyCertificateChain changes nothing: only certificates issued by this server's
        # authority log in, so the tests show the client signs with the one it was given.
        with self.state.lock:
            result = self.server.xades.verify(request.body, self.take_challenge,
                                              self.state.now())
            login, answer = self.start_login(result.nip, "InternalCertificate", result.outcome)
            login.document_hash = sha256_b64(request.body)
        return answer

    def login_status(self, request, referenceNumber):
        with self.state.lock:
            login, claims = self.bearer(request, "OperationToken")
            if referenceNumber != login.reference:
                raise ApiError(21304, "Brak uwierzytelnienia.", [
                    "Operacja uwierzytelniania o numerze referencyjnym %s nie została "
                    "znaleziona." % referenceNumber])
            # Each of the pending polls answers "in progress"; the ones after, the outcome.
            if login.pending_polls > 0:
                login.pending_polls -= 1
                status = (100, "Uwierzytelnianie w toku", None)
            else:
                login.status = login.final_status
                status = login.status
            answer = {
                "startDate": stamp(login.start),
                "authenticationMethod": login.method,
                "authenticationMethodInfo": (
                    {"category": "Token", "code": "token.ksef", "displayName": "Token KSeF"}
                    if login.method == "Token" else
                    {"category": "XadesSignature", "code": "certificate.ksef",
                     "displayName": "Certyfikat KSeF"}),
                "status": self.status_info(status),
                "isTokenRedeemed": login.redeemed,
            }
            if login.last_refresh:
                answer["lastTokenRefreshDate"] = stamp(login.last_refresh)
            if login.refresh_valid_until:
                answer["refreshTokenValidUntil"] = stamp(login.refresh_valid_until)
        return json_answer(200, answer)

    @staticmethod
    def status_info(status):
        info = {"code": status[0], "description": status[1]}
        if status[2]:
            info["details"] = status[2]
        return info

    def redeem(self, request):
        with self.state.lock:
            login, _ = self.bearer(request, "OperationToken")
            if login.redeemed:
                raise ApiError(21301, "Brak autoryzacji.", [
                    "Tokeny dla operacji uwierzytelniania %s zostały już pobrane." %
                    login.reference])
            if login.status[0] != 200 or login.pending_polls > 0:
                raise ApiError(21301, "Brak autoryzacji.", [
                    "Status uwierzytelniania (%d) nie pozwala na pobranie tokenów." %
                    login.status[0]])
            login.redeemed = True
            now = self.state.now()
            access = self.token("ContextToken", login,
                                self.state.settings["accessTokenLifetime"], now)
            refresh = self.token("RefreshToken", login,
                                 self.state.settings["refreshTokenLifetime"], now)
            login.refresh_valid_until = now + datetime.timedelta(
                seconds=self.state.settings["refreshTokenLifetime"])
        return json_answer(200, {"accessToken": access, "refreshToken": refresh})

    def refresh(self, request):
        with self.state.lock:
            login, _ = self.bearer(request, "RefreshToken")
            now = self.state.now()
            login.last_refresh = now
            access = self.token("ContextToken", login,
                                self.state.settings["accessTokenLifetime"], now)
        return json_answer(200, {"accessToken": access})

    def logout(self, request):
        with self.state.lock:
            login = self.access(request)
            login.revoked = True
        return Answer(204)

    # --- the online session -------------------------------------------------------------------

    def session_of(self, login, reference):
        session = self.state.sessions.get(reference)
        if session is None or session.nip != login.nip:
            raise ApiError(21173, "Brak sesji o wskazanym numerze referencyjnym.", [
                "Sesja o numerze referencyjnym %s nie została odnaleziona." % reference])
        return session

    def open_session(self, request):
        body = parse_json(request.body)
        form = required(body, "formCode", dict)
        encryption = required(body, "encryption", dict)
        wrapped = decode_base64(required(encryption, "encryptedSymmetricKey"),
                                "encryptedSymmetricKey")
        iv = decode_base64(required(encryption, "initializationVector"), "initializationVector")
        if {k: form.get(k) for k in FORM_CODE} != FORM_CODE:
            raise invalid_input("Wskazany kod formularza nie jest wspierany.")
        if len(iv) != 16:
            raise invalid_input("Wektor inicjujący musi mieć 16 bajtów.")
        with self.state.lock:
            login = self.access(request)
            keys = self.ministry_key("SymmetricKeyEncryption", encryption.get("publicKeyId"))
            key = None
            for candidate in keys:
                try:
                    key = candidate.key.decrypt(wrapped, OAEP)
                    break
                except ValueError:
                    continue
            now = self.state.now()
            if key is not None and len(key) == 32:
                status = (100, "Sesja interaktywna otwarta", None)
            else:
                # The session exists, but nothing can be sent in it.
                key = None
                status = (415, "Błąd odszyfrowania dostarczonego klucza", None)
            session = Session(self.numbers.reference("SO", now.date()), login.nip, login, now,
                              key, iv, status)
            session.public_key_id = encryption.get("publicKeyId")
            session.key_fingerprint = hashlib.sha256(wrapped).hexdigest()[:16] if key is None \
                else hashlib.sha256(key).hexdigest()[:16]
            self.state.sessions[session.reference] = session
        return json_answer(201, {"referenceNumber": session.reference,
                                 "validUntil": stamp(session.valid_until)})

    def send_invoice(self, request, referenceNumber, fault=None):
        body = parse_json(request.body)
        invoice_hash = required(body, "invoiceHash")
        invoice_size = required(body, "invoiceSize", int)
        encrypted_hash = required(body, "encryptedInvoiceHash")
        encrypted_size = required(body, "encryptedInvoiceSize", int)
        content = decode_base64(required(body, "encryptedInvoiceContent"),
                                "encryptedInvoiceContent")
        offline = body.get("offlineMode", False)
        corrected = body.get("hashOfCorrectedInvoice")
        if not isinstance(offline, bool):
            raise invalid_input("Pole offlineMode musi być wartością logiczną.")
        for field, value in (("invoiceHash", invoice_hash), ("encryptedInvoiceHash",
                                                              encrypted_hash)):
            if len(value) != 44:
                raise invalid_input("Pole %s musi mieć 44 znaki." % field)
        for field, value in (("invoiceSize", invoice_size), ("encryptedInvoiceSize",
                                                              encrypted_size)):
            if value < 1:
                raise invalid_input("Pole %s musi być większe od 0." % field)
        if corrected is not None and (not isinstance(corrected, str) or len(corrected) != 44):
            raise invalid_input("Pole hashOfCorrectedInvoice musi mieć 44 znaki.")
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            if session.status[0] != 100 or session.closed:
                raise ApiError(21180, "Status sesji nie pozwala na wykonanie operacji.", [
                    "Status sesji %d uniemożliwia wysyłkę faktur." % session.status[0]])
            if len(session.invoices) >= INVOICE_LIMIT:
                raise ApiError(21155, "Przekroczono dozwoloną liczbę faktur w sesji.", [
                    "Sesja o numerze referencyjnym %s osiągnęła dozwolony limit liczby faktur "
                    "%d." % (session.reference, INVOICE_LIMIT)])
            if len(content) != encrypted_size:
                raise ApiError(21402, "Nieprawidłowy rozmiar pliku.",
                               ["Długość treści nie zgadza się z rozmiarem pliku."])
            if sha256_b64(content) != encrypted_hash:
                raise ApiError(21403, "Nieprawidłowy skrót pliku.",
                               ["Skrót treści nie zgadza się ze skrótem pliku."])
            original = None
            if corrected is not None:
                original = self.technical_correction_of(login.nip, corrected)
            now = self.state.now()
            invoice = Invoice(self.numbers.reference("EE", now.date()), session,
                              len(session.invoices) + 1, now, invoice_hash, offline)
            invoice.corrected_hash = corrected
            session.invoices.append(invoice)
            session.updated = now
            self.state.invoices[invoice.reference] = invoice
            self.process(invoice, content, invoice_size, fault)
            if original is not None and invoice.final_status[0] == 200:
                original.corrected_by = invoice
        return json_answer(202, {"referenceNumber": invoice.reference})

    def technical_correction_of(self, nip, corrected):
        """The rejected offline invoice a technical correction names."""
        for invoice in self.state.invoices.values():
            if invoice.invoice_hash == corrected and invoice.session.nip == nip:
                if invoice.final_status and invoice.final_status[0] == 200:
                    raise ApiError(21167, "Status faktury nie pozwala na korektę techniczną.", [
                        "Nie można wysłać korekty technicznej do prawidłowo przetworzonej "
                        "faktury."])
                if invoice.corrected_by is not None:
                    raise ApiError(21166, "Korekta techniczna niedostępna.", [
                        "Faktura posiada już przetworzoną prawidłowo korektę techniczną."])
                return invoice
        raise invalid_input("Nie znaleziono faktury o skrócie %s." % corrected)

    def process(self, invoice, content, invoice_size, fault):
        """Decides the invoice's fate now; its status shows it after the pending polls."""
        session = invoice.session
        invoice.pending_polls = int(self.state.settings["invoicePendingPolls"])
        try:
            if fault is not None and fault.kind == "435":
                raise Refusal(435, "Błąd odszyfrowania pliku", None)
            plain = self.decrypt(session, content)
            if len(plain) != invoice_size or sha256_b64(plain) != invoice.invoice_hash:
                raise Refusal(430, "Błąd weryfikacji pliku faktury", [
                    "Skrót lub rozmiar odszyfrowanej faktury nie zgadza się z przesłanymi."])
            with self._checker_lock:
                facts = self.server.checker.check(plain)
            invoice.facts = facts
            if facts.seller_nip != session.nip:
                raise Refusal(410, "Nieprawidłowy zakres uprawnień", [
                    "NIP sprzedawcy %s nie jest zgodny z kontekstem %s." % (facts.seller_nip,
                                                                            session.nip)])
            if facts.has_attachment:
                raise Refusal(415, "Brak możliwości wysyłania faktury z załącznikiem", None)
            invoicing_day = invoice.invoicing_date.astimezone(WARSAW).date()
            if facts.issue_date > invoicing_day:
                raise Refusal(450, "Błąd weryfikacji semantyki dokumentu faktury", [
                    "Data wystawienia faktury (P_1) %s jest późniejsza niż data przyjęcia %s." %
                    (facts.issue_date.isoformat(), invoicing_day.isoformat())])
            if fault is not None and fault.kind == "450":
                raise Refusal(450, "Błąd weryfikacji semantyki dokumentu faktury",
                              ["Błąd wymuszony przez test."])
            key = (facts.seller_nip, facts.kind, facts.number)
            original = self.state.accepted.get(key)
            if original is None and fault is not None and fault.kind == "440":
                original = self.invented_original(facts)
            if original is not None:
                raise Refusal(440, "Duplikat faktury", [
                    "Duplikat faktury. Faktura o numerze KSeF: %s została już prawidłowo "
                    "przesłana do systemu w sesji: %s" % (original.ksef_number,
                                                          original.session.reference)],
                    {"originalSessionReferenceNumber": original.session.reference,
                     "originalKsefNumber": original.ksef_number})
            # The automatic offline mode: issued on an earlier day than it is taken.
            if invoice.offline or facts.issue_date < invoicing_day:
                invoice.mode = "Offline"
            invoice.ksef_number = self.numbers.ksef_number(facts.seller_nip, invoicing_day)
            invoice.acquisition_date = invoice.invoicing_date + datetime.timedelta(
                milliseconds=200)
            self.state.accepted[key] = invoice
            invoice.upo = self.server.upo.write(session, [invoice])
            invoice.final_status = (200, "Sukces", None, None)
        except Refusal as refusal:
            invoice.final_status = (refusal.code, refusal.description, refusal.details,
                                    refusal.extensions)
        if invoice.pending_polls <= 0:
            invoice.status = invoice.final_status

    def invented_original(self, facts):
        """A duplicate asked for by a test: an original the server never saw, with a proper
        KSeF number."""

        class Original:
            pass

        original = Original()
        day = self.state.today() - datetime.timedelta(days=1)
        original.ksef_number = self.numbers.ksef_number(facts.seller_nip, day)
        original.session = Original()
        original.session.reference = self.numbers.reference("SO", day)
        return original

    def decrypt(self, session, content):
        if len(content) == 0 or len(content) % 16:
            raise Refusal(435, "Błąd odszyfrowania pliku", None)
        decryptor = Cipher(algorithms.AES(session.key), modes.CBC(session.iv)).decryptor()
        padded = decryptor.update(content) + decryptor.finalize()
        unpadder = padding.PKCS7(128).unpadder()
        try:
            return unpadder.update(padded) + unpadder.finalize()
        except ValueError:
            raise Refusal(435, "Błąd odszyfrowania pliku", None)

    def invoice_answer(self, invoice, poll=False):
        if invoice.pending_polls > 0:
            if poll:
                invoice.pending_polls -= 1
            invoice.status = (150, "Trwa przetwarzanie", None, None)
        else:
            invoice.status = invoice.final_status
        status = invoice.status
        answer = {
            "ordinalNumber": invoice.ordinal,
            "referenceNumber": invoice.reference,
            "invoiceHash": invoice.invoice_hash,
            "invoicingDate": stamp(invoice.invoicing_date),
            "status": self.status_info(status[:3]),
        }
        if status[3]:
            answer["status"]["extensions"] = status[3]
        if invoice.facts is not None and invoice.facts.number:
            answer["invoiceNumber"] = invoice.facts.number
        if status[0] == 200:
            base = self.server.storage_url(invoice.session.reference)
            answer.update({
                "ksefNumber": invoice.ksef_number,
                "acquisitionDate": stamp(invoice.acquisition_date),
                "permanentStorageDate": stamp(invoice.acquisition_date +
                                              datetime.timedelta(seconds=1)),
                "upoDownloadUrl": "%s/invoice-upo/%s?sig=%s" % (
                    base, invoice.reference, self.server.storage_signature(invoice.reference)),
                "upoDownloadUrlExpirationDate": stamp(self.state.now() +
                                                      datetime.timedelta(days=3)),
                "invoicingMode": invoice.mode,
            })
        return answer

    def invoice_status(self, request, referenceNumber, invoiceReferenceNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            invoice = self.state.invoices.get(invoiceReferenceNumber)
            if invoice is None or invoice.session is not session:
                raise invalid_input("Faktura o numerze referencyjnym %s nie została "
                                    "znaleziona w sesji %s." % (invoiceReferenceNumber,
                                                                referenceNumber))
            return json_answer(200, self.invoice_answer(invoice, poll=True))

    def session_invoices(self, request, referenceNumber, failed=False):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            try:
                size = int(request.query.get("pageSize", ["10"])[0])
            except ValueError:
                raise invalid_input("Parametr pageSize musi być liczbą.")
            if not 10 <= size <= 1000:
                raise invalid_input("Parametr pageSize musi być w zakresie 10–1000.")
            start = 0
            continuation = request.headers.get("x-continuation-token")
            if continuation:
                try:
                    start = int(base64.b64decode(continuation, validate=True).decode("ascii"))
                except (binascii.Error, ValueError, UnicodeDecodeError):
                    raise ApiError(21418, "Przekazany token kontynuacji ma nieprawidłowy "
                                          "format.")
            chosen = [i for i in session.invoices
                      if not failed or (i.status[0] >= 400)]
            page = chosen[start:start + size]
            answer = {"invoices": [self.invoice_answer(i) for i in page]}
            if start + size < len(chosen):
                answer["continuationToken"] = base64.b64encode(
                    str(start + size).encode("ascii")).decode("ascii")
        return json_answer(200, answer)

    def failed_invoices(self, request, referenceNumber):
        return self.session_invoices(request, referenceNumber, failed=True)

    def close_session(self, request, referenceNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            if session.status[0] != 100 or session.closed:
                raise ApiError(21180, "Status sesji nie pozwala na wykonanie operacji.", [
                    "Status sesji %d uniemożliwia jej zamknięcie." % session.status[0]])
            session.closed = True
            session.updated = self.state.now()
            session.pending_polls = int(self.state.settings["sessionPendingPolls"])
            session.status = (170, "Sesja interaktywna zamknięta", None)
            if session.pending_polls <= 0:
                self.finish(session)
        return Answer(204)

    def finish(self, session):
        """The session's outcome once its invoices are processed: the collective UPO."""
        accepted = [i for i in session.invoices if i.final_status[0] == 200]
        if not session.invoices:
            session.status = (440, "Sesja anulowana", ["Nie przesłano faktur"])
        elif not accepted:
            session.status = (445, "Błąd weryfikacji, brak poprawnych faktur", None)
        else:
            session.status = (200, "Sesja interaktywna przetworzona pomyślnie", None)
            session.upo_reference = self.numbers.reference("EU", self.state.today())
            session.upo = self.server.upo.write(session, accepted[:UPO_PAGE],
                                                (1, 1, 1, len(accepted), len(accepted)))
        # Invoices still "in processing" are done once the session is.
        for invoice in session.invoices:
            invoice.pending_polls = 0
            invoice.status = invoice.final_status

    def session_status(self, request, referenceNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            if session.closed and session.status[0] == 170:
                if session.pending_polls > 0:
                    session.pending_polls -= 1
                else:
                    self.finish(session)
            processed = [i for i in session.invoices if i.status[0] >= 200]
            answer = {
                "status": self.status_info(session.status),
                "dateCreated": stamp(session.created),
                "dateUpdated": stamp(session.updated),
                "validUntil": stamp(session.valid_until),
                "invoiceCount": len(session.invoices),
                "successfulInvoiceCount": sum(1 for i in processed if i.status[0] == 200),
                "failedInvoiceCount": sum(1 for i in processed if i.status[0] != 200),
            }
            if session.upo is not None:
                answer["upo"] = {"pages": [{
                    "referenceNumber": session.upo_reference,
                    "downloadUrl": "%s/session-upo/%s?sig=%s" % (
                        self.server.storage_url(session.reference), session.upo_reference,
                        self.server.storage_signature(session.upo_reference)),
                    "downloadUrlExpirationDate": stamp(self.state.now() +
                                                       datetime.timedelta(days=3)),
                }]}
        return json_answer(200, answer)

    # --- UPO ----------------------------------------------------------------------------------

    @staticmethod
    def upo_answer(document):
        return Answer(200, document, "application/xml; charset=utf-8", {
            "x-ms-meta-hash": sha256_b64(document)})

    def no_upo(self, detail):
        return ApiError(21178, "Nie znaleziono UPO dla podanych kryteriów.", [detail])

    def invoice_upo(self, request, referenceNumber, invoiceReferenceNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            invoice = self.state.invoices.get(invoiceReferenceNumber)
            if invoice is None or invoice.session is not session or invoice.status[0] != 200:
                raise self.no_upo("UPO faktury o numerze referencyjnym %s w sesji %s nie "
                                  "zostało znalezione." % (invoiceReferenceNumber,
                                                           referenceNumber))
            return self.upo_answer(invoice.upo)

    def invoice_upo_by_ksef_number(self, request, referenceNumber, ksefNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            for invoice in session.invoices:
                if invoice.ksef_number == ksefNumber and invoice.status[0] == 200:
                    return self.upo_answer(invoice.upo)
            raise self.no_upo("UPO o numerze KSeF %s i numerze referencyjnym sesji %s nie "
                              "zostało znalezione." % (ksefNumber, referenceNumber))

    def session_upo(self, request, referenceNumber, upoReferenceNumber):
        with self.state.lock:
            login = self.access(request)
            session = self.session_of(login, referenceNumber)
            if session.upo is None or session.upo_reference != upoReferenceNumber:
                raise self.no_upo("UPO o numerze referencyjnym %s dla sesji %s nie zostało "
                                  "znalezione." % (upoReferenceNumber, referenceNumber))
            return self.upo_answer(session.upo)

    def stored_upo(self, kind, session_reference, reference, signature):
        """The download addresses of the status answers: no token, a signature instead."""
        with self.state.lock:
            if signature != self.server.storage_signature(reference):
                return None
            session = self.state.sessions.get(session_reference)
            if session is None:
                return None
            if kind == "session-upo":
                return session.upo if session.upo_reference == reference else None
            invoice = self.state.invoices.get(reference)
            if invoice is None or invoice.session is not session or invoice.status[0] != 200:
                return None
            return invoice.upo


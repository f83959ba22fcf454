"""Answers and error bodies in the shapes open-api.json gives them."""

import datetime
import json
import secrets
import uuid


def stamp(moment=None) -> str:
    moment = moment or datetime.datetime.now(datetime.timezone.utc)
    return moment.isoformat(timespec="milliseconds")


class Answer:
    def __init__(self, status, body=b"", content_type=None, headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or {}


def json_answer(status, value, headers=None) -> Answer:
    return Answer(status, json.dumps(value, ensure_ascii=False).encode("utf-8"),
                  "application/json; charset=utf-8", headers)


class ApiError(Exception):
    """A 400 (or other) answer with one KSeF exception code."""

    def __init__(self, code, description, details=None, status=400):
        super().__init__(description)
        self.status = status
        self.code = code
        self.description = description
        self.details = details


class Unauthorized(Exception):
    def __init__(self, detail="Wymagane jest uwierzytelnienie."):
        super().__init__(detail)
        self.detail = detail


class Forbidden(Exception):
    def __init__(self, detail, reason):
        super().__init__(detail)
        self.detail = detail
        self.reason = reason


def invalid_input(*details) -> ApiError:
    return ApiError(21405, "Błąd walidacji danych wejściowych.", list(details))


def error_answer(error: ApiError, path, problem: bool) -> Answer:
    """The legacy ExceptionResponse, or BadRequestProblemDetails when the client asked for
    problem details (X-Error-Format: problem-details)."""
    detail = {"code": error.code, "description": error.description}
    if error.details:
        detail["details"] = error.details
    if problem:
        return Answer(error.status, json.dumps({
            "title": "Bad Request",
            "status": error.status,
            "instance": path,
            "detail": "Żądanie jest nieprawidłowe.",
            "errors": [detail],
            "timestamp": stamp(),
            "traceId": secrets.token_hex(16),
        }, ensure_ascii=False).encode("utf-8"), "application/problem+json; charset=utf-8")
    return json_answer(error.status, {
        "exception": {
            "exceptionDetailList": [{
                "exceptionCode": error.code,
                "exceptionDescription": error.description,
                "details": error.details,
            }],
            "referenceNumber": str(uuid.uuid4()),
            "serviceCode": "00-%s-%s-00" % (secrets.token_hex(16), secrets.token_hex(8)),
            "serviceCtx": "srvKSEFTEST",
            "serviceName": "Kalmeno test server",
            "timestamp": stamp(),
        }
    })


def unauthorized_answer(detail, path) -> Answer:
    return Answer(401, json.dumps({
        "title": "Unauthorized",
        "status": 401,
        "detail": detail,
        "instance": path,
        "traceId": secrets.token_hex(16),
        "timestamp": stamp(),
    }, ensure_ascii=False).encode("utf-8"), "application/problem+json; charset=utf-8",
        {"WWW-Authenticate": "Bearer"})


def forbidden_answer(error: Forbidden, path) -> Answer:
    return Answer(403, json.dumps({
        "title": "Forbidden",
        "status": 403,
        "detail": error.detail,
        "instance": path,
        "reasonCode": error.reason,
        "traceId": secrets.token_hex(16),
        "timestamp": stamp(),
    }, ensure_ascii=False).encode("utf-8"), "application/problem+json; charset=utf-8")


def too_many_answer(retry_after, path, problem: bool) -> Answer:
    detail = "Przekroczono limit żądań. Spróbuj ponownie po %d sekundach." % retry_after
    headers = {"Retry-After": str(retry_after)}
    if problem:
        return Answer(429, json.dumps({
            "title": "Too Many Requests",
            "status": 429,
            "instance": path,
            "detail": detail,
            "timestamp": stamp(),
            "traceId": secrets.token_hex(16),
        }, ensure_ascii=False).encode("utf-8"), "application/problem+json; charset=utf-8",
            headers)
    return json_answer(429, {"status": {"code": 429, "description": "Too Many Requests",
                                        "details": [detail]}}, headers)


def server_error_answer(status, path) -> Answer:
    titles = {500: "Internal Server Error", 502: "Bad Gateway", 503: "Service Unavailable",
              504: "Gateway Timeout"}
    return Answer(status, json.dumps({
        "title": titles.get(status, "Server Error"),
        "status": status,
        "instance": path,
        "detail": "Wystąpił błąd po stronie serwera.",
        "timestamp": stamp(),
        "traceId": secrets.token_hex(16),
    }, ensure_ascii=False).encode("utf-8"), "application/problem+json; charset=utf-8")

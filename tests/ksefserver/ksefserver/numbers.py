"""KSeF numbers and reference numbers, with their CRC-8 check digits."""

import datetime
import itertools
import re
import secrets
import threading


def crc8(data: bytes) -> int:
    """CRC-8 with the polynomial 0x07 and the initial value 0x00, as KSeF computes it."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


KSEF_NUMBER = re.compile(r"^(\d{10})-(\d{8})-([0-9A-F]{12})-([0-9A-F]{2})$")


def ksef_number_valid(number: str) -> bool:
    """35 characters, and the last two are the CRC-8 of the first 32 (dashes included)."""
    if len(number) != 35 or not KSEF_NUMBER.match(number):
        return False
    return "%02X" % crc8(number[:32].encode("ascii")) == number[33:]


def with_check(data: str) -> str:
    return data + "-%02X" % crc8(data.encode("ascii"))


class Numbering:
    """Hands out unique KSeF and reference numbers; safe to share between request threads."""

    def __init__(self):
        self._lock = threading.Lock()
        self._counter = itertools.count(1)
        # A per-run prefix keeps numbers of two runs of the server apart.
        self._run = secrets.randbits(24)

    def _next(self) -> int:
        with self._lock:
            return next(self._counter)

    def ksef_number(self, nip: str, day: datetime.date) -> str:
        technical = "%06X%06X" % (self._run, self._next() & 0xFFFFFF)
        return with_check("%s-%s-%s" % (nip, day.strftime("%Y%m%d"), technical))

    def reference(self, kind: str, day: datetime.date) -> str:
        """A 36-character reference number such as 20250625-SO-2C3E6C8000-B675CF5D68-07."""
        first = "%04X%06X" % (self._next() & 0xFFFF, self._run)
        second = secrets.token_hex(5).upper()
        return with_check("%s-%s-%s-%s" % (day.strftime("%Y%m%d"), kind, first, second))

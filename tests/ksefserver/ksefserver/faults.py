"""Faults the tests ask for: each applies to the next N calls of one endpoint."""

import threading

# What a fault does to a call, by kind:
#   429      answers 429 with Retry-After: arg seconds (default 1)
#   401      answers 401, as for an expired access token
#   21470    answers 400 with code 21470 (unknown or withdrawn key)
#   5xx      answers HTTP arg (default 500) with an error body
#   slow     answers normally after arg seconds (default 2)
#   silent   reads the request and never answers; holds the connection until the client
#            closes it (or the server stops)
#   drop     reads the request and closes the connection without an answer
#   440      the invoice sent is taken, then refused as a duplicate (invoice send only)
#   450      the invoice sent is taken, then refused for its semantics (invoice send only)
#   435      the invoice sent is taken, then refused as undecryptable (invoice send only)
KINDS = ("429", "401", "21470", "5xx", "slow", "silent", "drop", "440", "450", "435")

# The invoice's fate is decided when it is sent, so these act on that call.
INVOICE_KINDS = ("440", "450", "435")


class Fault:
    def __init__(self, endpoint, kind, count, arg):
        self.endpoint = endpoint
        self.kind = kind
        self.remaining = count
        self.arg = arg


class Faults:
    """The pending faults, keyed by endpoint pattern, e.g. "POST /sessions/online"."""

    def __init__(self):
        self._lock = threading.Lock()
        self._pending = []
        self.log = []  # (endpoint, kind) of each fault applied, for the tests to read back

    def add(self, endpoint, kind, count=1, arg=None):
        if kind not in KINDS:
            raise ValueError("unknown fault kind %r" % kind)
        if count < 1:
            raise ValueError("count must be at least 1")
        with self._lock:
            self._pending.append(Fault(endpoint, kind, count, arg))

    def clear(self):
        with self._lock:
            self._pending.clear()

    def take(self, endpoint):
        """The fault that applies to this call of the endpoint, counted down; None if none."""
        with self._lock:
            for fault in self._pending:
                if fault.endpoint == endpoint and fault.remaining > 0:
                    fault.remaining -= 1
                    if fault.remaining == 0:
                        self._pending.remove(fault)
                    self.log.append((endpoint, fault.kind))
                    return fault
        return None

    def pending(self):
        with self._lock:
            return [{"endpoint": f.endpoint, "kind": f.kind, "remaining": f.remaining,
                     "arg": f.arg} for f in self._pending]

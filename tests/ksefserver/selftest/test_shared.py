"""The server the KsefServer fixture starts for the whole suite answers as the docs say."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from selftest.client import Client  # noqa: E402


class SharedServerTest(unittest.TestCase):
    def test_the_fixture_server_logs_in_and_opens_a_session(self):
        with open(os.environ["KALMENO_KSEF_SERVER_INFO"], encoding="utf-8") as source:
            info = json.load(source)
        self.assertTrue(info["url"].startswith("https://127.0.0.1:"))
        for role in ("authRsaCert", "authRsaKey", "authEcCert", "authEcKey", "offlineRsaCert",
                     "offlineEcCert", "ksefTokenFile"):
            self.assertTrue(os.path.isfile(info["files"][role]), role)
        with open(info["files"]["ksefTokenFile"], encoding="utf-8") as source:
            self.assertEqual(source.read(), info["ksefToken"])
        self.assertEqual(os.stat(info["files"]["ksefTokenFile"]).st_mode & 0o077, 0)
        client = Client(info)
        self.addCleanup(client.close)
        client.login_with_token()
        self.assertEqual(client.open_session().status, 201)
        self.assertEqual(client.close_session().status, 204)
        self.assertEqual(client.session_status().json()["status"]["code"], 440)


if __name__ == "__main__":
    unittest.main()

"""KSeF numbers: the documentation's example and the server's own numbers."""

import datetime
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from ksefserver.numbers import Numbering, crc8, ksef_number_valid  # noqa: E402


class KsefNumberTest(unittest.TestCase):
    def test_the_documented_example_checks(self):
        # faktury/numer-ksef.md: 5265877635-20250826-0100001AF629-AF
        self.assertEqual(crc8(b"5265877635-20250826-0100001AF629"), 0xAF)
        self.assertTrue(ksef_number_valid("5265877635-20250826-0100001AF629-AF"))

    def test_broken_numbers_fail(self):
        for number in ("5265877635-20250826-0100001AF629-AE",  # check digit off by one
                       "5265877635-20250826-0100001AF628-AF",  # a data character changed
                       "5265877635-20250826-0100001af629-AF",  # lower case
                       "5265877635-20250826-0100001AF629-AF0",  # 36 characters
                       "526587763-20250826-0100001AF6290-AF",  # fields shifted
                       ""):
            with self.subTest(number=number):
                self.assertFalse(ksef_number_valid(number))

    def test_the_servers_numbers_check_and_differ(self):
        numbering = Numbering()
        day = datetime.date(2026, 3, 2)
        numbers = [numbering.ksef_number("5265877635", day) for _ in range(1000)]
        self.assertEqual(len(set(numbers)), len(numbers))
        for number in numbers[:50]:
            self.assertTrue(ksef_number_valid(number), number)
            self.assertTrue(number.startswith("5265877635-20260302-"), number)

    def test_reference_numbers_have_the_documented_shape(self):
        reference = Numbering().reference("SO", datetime.date(2026, 3, 2))
        self.assertEqual(len(reference), 36)
        self.assertRegex(reference, r"^20260302-SO-[0-9A-F]{10}-[0-9A-F]{10}-[0-9A-F]{2}$")


if __name__ == "__main__":
    unittest.main()

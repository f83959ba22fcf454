#!/usr/bin/env bash
# kalmeno --zestawienie on a generated archive, run as a user would with no display: its CSV
# is read back by Python's csv module with the Polish separators and checked to the grosz
# against each invoice's own per-rate figures; bad input writes nothing.
# Usage: ZestawienieCommand.sh KALMENO MAKE_ARCHIVE
set -euo pipefail
kalmeno=$1
make_archive=$2
work=$(mktemp -d /tmp/kalmeno-zestawienie.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p .kalmeno/archiwum
"$make_archive" .kalmeno/archiwum 400 11 >expected.txt

"$kalmeno" --zestawienie 2026-Q2 q2.csv >said.txt
grep -q 'II kwartał 2026' said.txt
"$kalmeno" --zestawienie 2026-05-01..2026-05-31 may-by-sale.csv sprzedaz >/dev/null

python3 - "$work" <<'PY'
import csv, sys, datetime
from decimal import Decimal
work = sys.argv[1]

def cents(text):
    # Decimal commas, no other separators, as a Polish spreadsheet reads them.
    assert text.count(',') == 1 and '.' not in text, text
    return int((Decimal(text.replace(',', '.')) * 100).to_integral_value())

def day(text):
    d, m, y = text.split('.')
    return datetime.date(int(y), int(m), int(d))

expected = {}
for line in open(f'{work}/expected.txt', encoding='utf-8'):
    number, issued, rate, net, vat, gross = line.rstrip('\n').split(';')
    expected.setdefault(number, {'issued': day(issued), 'rates': {}})['rates'][rate] = (
        int(net), int(vat), int(gross))

with open(f'{work}/q2.csv', encoding='utf-8', newline='') as f:
    raw = f.read()
assert raw.startswith('\ufeff'), 'no byte-order mark'
assert '\r\n' in raw
rows = list(csv.reader(raw[1:].splitlines(), delimiter=';'))
header, body = rows[0], rows[1:]
assert header == ['Rodzaj', 'Numer', 'Data wystawienia', 'Data sprzedaży', 'Nabywca',
                  'NIP nabywcy', 'Numer KSeF', 'Stawka VAT', 'Netto', 'VAT', 'Brutto',
                  'Uwagi'], header
assert all(len(r) == len(header) for r in rows), 'a row of another width'

q2 = {n: e for n, e in expected.items()
      if datetime.date(2026, 4, 1) <= e['issued'] <= datetime.date(2026, 6, 30)}
assert len(q2) > 50, len(q2)
got = {}
totals = {}
for r in body:
    if r[0] == 'faktura':
        got.setdefault(r[1], {})[r[7]] = (cents(r[8]), cents(r[9]), cents(r[10]))
        assert r[4].strip() != '', 'a buyer lost'
        assert r[5] == '5261040828', ('the NIP as its ten digits', r[5])
    elif r[0] == 'razem':
        totals[r[7]] = (cents(r[8]), cents(r[9]), cents(r[10]))
    else:
        raise AssertionError(r)
assert set(got) == set(q2), (set(got) ^ set(q2))
for number, e in q2.items():
    assert got[number] == e['rates'], (number, got[number], e['rates'])
# Numbers in order.
numbers = [r[1] for r in body if r[0] == 'faktura']
assert numbers == sorted(numbers), 'not in number order'
# Per rate and overall, to the grosz.
per_rate = {}
for e in q2.values():
    for rate, amounts in e['rates'].items():
        per_rate[rate] = tuple(a + b for a, b in zip(per_rate.get(rate, (0, 0, 0)), amounts))
overall = tuple(sum(v[i] for v in per_rate.values()) for i in range(3))
assert totals.pop('ogółem') == overall
assert totals == per_rate, (totals, per_rate)
# A buyer with ";" and quotation marks came through whole.
assert any(r[4] == 'Przedsiębiorstwo Handlowo-Usługowe; Kraków' for r in body)
assert any(r[4] == 'Firma "Kowalski" i syn' for r in body)

with open(f'{work}/may-by-sale.csv', encoding='utf-8-sig', newline='') as f:
    may = [r for r in csv.reader(f, delimiter=';') if r[0] == 'faktura']
for r in may:
    assert day(r[3]).month == 5 and day(r[3]).year == 2026, r
print('CSV checked:', len(q2), 'invoices,', len(body), 'rows')
PY

# Bad input: a clear message, a non-zero exit and nothing written.
for args in "2026-13 bad.csv" "2026-11-31..2026-12-01 bad.csv" "listopad bad.csv" \
            "2026-11 bad.csv kupno" "2026-11"; do
    set +e
    # shellcheck disable=SC2086
    "$kalmeno" --zestawienie $args >out.txt 2>err.txt
    code=$?
    set -e
    [ "$code" -ne 0 ] || { echo "exit 0 for: $args"; exit 1; }
    grep -q 'kalmeno: ' err.txt || { echo "no message for: $args"; exit 1; }
    [ ! -e bad.csv ] || { echo "bad.csv written for: $args"; exit 1; }
done
mkdir empty && cd empty
set +e
"$kalmeno" --zestawienie 2026-11 out.csv 2>err.txt
code=$?
set -e
[ "$code" -ne 0 ] && grep -q 'nie ma archiwum faktur' err.txt && [ ! -e out.csv ] && [ ! -e .kalmeno ]
echo "ZestawienieCommand: all checks passed"

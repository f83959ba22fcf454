#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager, as the accountant's
# user works: "Zestawienie sprzedaży" in the launcher, a month typed into "Okres:" and Enter,
# "Eksport CSV…", a file name, "Zapisz". The CSV holds exactly the month's invoices of the
# archive, each with the figures the invoice itself computes.
# Usage: ZestawienieE2E.sh PATH_TO_KALMENO PATH_TO_MAKE_ARCHIVE
set -euo pipefail

program=$(realpath "$1")
make_archive=$(realpath "$2")

work=$(mktemp -d /tmp/kalmeno-e2e-XXXXXX)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mkdir -p .kalmeno/archiwum
"$make_archive" .kalmeno/archiwum 300 5 >expected.txt

mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready
setxkbmap pl

"$program" &
app=$!

launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
# "Zestawienie sprzedaży": (0, 180, 140, 200) in the launcher.
xdotool mousemove --window "$launcher" 70 190 click 1
window=$(xdotool search --sync --onlyvisible --name '^Zestawienie sprzeda' | head -n 1)

# "Okres:" (5, 8, 300, 30), its entry right of the divider at 50.
xdotool mousemove --window "$window" 150 19 click 1
xdotool key End
xdotool key --repeat 30 BackSpace
xdotool type --delay 20 '2026-03'
xdotool key Return

# "Eksport CSV…": (700, 6, 795, 30).
xdotool mousemove --window "$window" 747 18 click 1
dialog=$(xdotool search --sync --onlyvisible --name '^Eksport zestawienia$' | head -n 1)
# The file field (10, 10, 430, 30): its proposal replaced.
xdotool mousemove --window "$dialog" 300 20 click 1
xdotool key End
xdotool key --repeat 200 BackSpace
xdotool type --delay 10 "$work/marzec.csv"
# "Zapisz": (355, 45, 430, 67).
xdotool mousemove --window "$dialog" 392 56 click 1

# The file appears whole (the save renames it into place when it is written).
tries=0
until [ -s marzec.csv ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 2000 ] || { echo "the CSV was not written"; exit 1; }
    xdotool search --name '^Zestawienie sprzeda' >/dev/null
done
if [ -n "${KALMENO_E2E_SHOTS:-}" ]; then
    import -window root "$KALMENO_E2E_SHOTS/zestawienie.png"
fi

python3 - "$work" <<'PY'
import csv, sys, datetime
work = sys.argv[1]
expected = {}
for line in open(f'{work}/expected.txt', encoding='utf-8'):
    number, issued, rate, net, vat, gross = line.rstrip('\n').split(';')
    d, m, y = map(int, issued.split('.'))
    if (y, m) == (2026, 3):
        expected.setdefault(number, {})[rate] = (int(net), int(vat), int(gross))
def cents(t):
    whole, frac = t.split(',')
    sign = -1 if whole.startswith('-') else 1
    return sign * (abs(int(whole)) * 100 + int(frac))
got = {}
with open(f'{work}/marzec.csv', encoding='utf-8-sig', newline='') as f:
    for r in csv.reader(f, delimiter=';'):
        if r[0] == 'faktura':
            got.setdefault(r[1], {})[r[7]] = (cents(r[8]), cents(r[9]), cents(r[10]))
assert expected, 'no invoice of March generated'
assert got == expected, (sorted(set(got) ^ set(expected)))
print('ZestawienieE2E:', len(got), 'invoices of March exported')
PY

# "Wyjście": (0, 145, 140, 165); the program ends.
xdotool mousemove --window "$launcher" 70 155 click 1
wait "$app"
app=""
echo "ZestawienieE2E: passed"

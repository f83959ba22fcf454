#!/usr/bin/env bash
# The real program with very long texts in its data: a goods entry of 130,000 characters and
# an archived invoice whose buyer's name has 1,000,000. The goods browser, the archive window
# and the invoice reopened from it show them, and the program runs on and quits well. (One
# X text request for such a line is refused by the server, and Xlib then ends the program.)
# Usage: LongTextsE2E.sh PROGRAM SAFETY_TOOL (on the X server of $DISPLAY)
set -euo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=Driver.sh
source "$here/Driver.sh"

program=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d /tmp/kalmeno-long-XXXXXX)
app=""
wm=""
cleanup() {
    cd /
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

start_wm "$work"
mkdir -p "$work/data"
cd "$work/data"
"$tool" make . 3 >/dev/null
"$tool" long . 130000 1000000 || fail "the long texts could not be written"
"$tool" check . >/dev/null || fail "the data with long texts does not load"

"$program" 2>>"$work/stderr" &
app=$!
launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
click "$launcher" 70 70 # "Towary/Usługi"
await_window 'Towary/Usługi' >/dev/null || fail "the program ended opening the goods browser"
click "$launcher" 70 35 # "Archiwum faktur"
archive=$(await_window 'Archiwum faktur VAT') || fail "the program ended opening the archive"
# The archive lists the invoice once it has read the folder: its line, then "Otwórz".
until [ -n "$(titled Faktura)" ]; do
    alive "$app" || fail "the program ended in the archive window"
    click "$archive" 100 43
    click "$archive" 347 385
done
alive "$app" || fail "the program ended showing the invoice"
if [ -n "${KALMENO_SHOT:-}" ]; then import -window root "$KALMENO_SHOT"; fi
click "$launcher" 70 155 # "Wyjście"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q BadLength "$work/stderr" && fail "an X request was refused: $(grep -m1 BadLength "$work/stderr")"
echo "a goods entry of 130,000 characters and a buyer of 1,000,000: browser, archive and" \
    "invoice window shown, the program quit well"

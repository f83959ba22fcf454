#!/usr/bin/env bash
# The real program on the X server it is given, with a window manager, driven as a user would
# (xdotool): nothing typed is lost.
#  - A buyer typed and not confirmed with Enter counts for "Zapisz"; the name of a new empty
#    line is typed straight in (the line takes the keyboard) and counts for "Tylko zapisz".
#  - The close box and "Zamknij" of a window with changes ask; Escape keeps it, "Nie zapisuj"
#    (by keyboard) closes it unsaved; "Wyjście" asks too and Enter saves before the end.
#  - A form closed unsaved gives its number back, also across a kill of the program.
#  - A damaged archived invoice opens with an alert and is kept beside itself before
#    "Zapisz" writes over it.
#  - With a clock that jumps a year at every reading (CLOCK_SHIM), a new invoice's number
#    and dates still tell one year: the clock is read once per invoice.
# Usage: UnsavedE2E.sh PATH_TO_KALMENO [CLOCK_SHIM]
set -euo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=../safety/Driver.sh
source "$here/../safety/Driver.sh"

program=$(realpath "$1")
shim=${2:+$(realpath "$2")}
work=$(mktemp -d /tmp/kalmeno-unsaved-XXXXXX)
app=""
wm=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_wm "$work"
year=$(date +%Y)
archive=.kalmeno/archiwum

start() { # environment...
    env "$@" "$program" 2>>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
}
new_invoice() {
    click "$launcher" 70 10
    invoice=$(await_window Faktura) || fail "no invoice window"
    focus "$invoice" || fail "the invoice window took no focus"
}
# Types into a field of the invoice window without confirming it.
type_into() { # x y text
    click "$invoice" "$1" "$2"
    xdotool key ctrl+a BackSpace
    xdotool type --delay 15 "$3"
}
# The next invoice number as the configuration file holds it (the word after "fNum").
config_number() {
    od -An -tu1 -j16 -N4 .kalmeno/config.dat | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}
# The window manager's close (Alt+F4 in openbox, typed as real keys to the focused window: a
# key sent to a window alone leaves the modifier held for the toolkit) is the close box.
close_box() { # window
    focus "$1" || fail "the window took no focus"
    xdotool key alt+F4
}
question() {
    await_window Kalmeno || fail "no question"
}
no_invoice() {
    await_no_window Faktura || fail "the program ended"
}

# --- Typed, not confirmed: counts for the save; closing asks. ---
start
new_invoice
type_into 460 111 "Firma Zolw" # the buyer's name, no Enter
close_box "$invoice"
answer "$(question)" Escape
await_no_window Kalmeno || fail "the program ended"
[ -n "$(titled Faktura)" ] || fail "Anuluj closed the window"
[ -z "$(ls $archive)" ] || fail "Anuluj wrote a file"
menu "$invoice" 17 59 || fail "no menu" # "Plik" / "Zamknij"
q=$(question)
focus "$q" || fail "the question took no focus"
xdotool key Tab Tab space # "Nie zapisuj"
no_invoice
[ -z "$(ls $archive)" ] || fail "Nie zapisuj wrote a file"
[ "$(config_number)" = 1 ] || fail "number 1 was not given back: $(config_number)"

new_invoice
type_into 460 111 "Firma Zolw"
menu "$invoice" 17 43 || fail "no menu" # "Plik" / "Zapisz"
settle "$invoice" || fail "the invoice window did not settle"
file="$archive/fvat_00001_$year.fvt"
[ -f "$file" ] || fail "number 1 was not handed out again"
grep -q "Firma Zolw" "$file" || fail "the buyer typed without Enter was not saved"
click "$invoice" 85 $((21 + 280)) # "Nowy towar/usługa (pusty)"
settle "$invoice" || fail "the invoice window did not settle"
xdotool type --delay 15 "Papier" # straight into the new line's name
menu "$invoice" 55 75 || fail "no menu" # "Drukuj" / "Tylko zapisz"
settle "$invoice" || fail "the invoice window did not settle"
grep -q "Papier" "$file" || fail "the new line's name was not typed into it, or not saved"
type_into 460 131 "ul. Krotka 1" # the buyer's address, no Enter
click "$launcher" 70 155 # "Wyjście"
answer "$(question)" Return # "Zapisz"
while alive "$app"; do :; done
wait "$app" || fail "the program did not end well"
app=""
grep -q "ul. Krotka 1" "$file" || fail "Wyjście's Zapisz did not save the address"

# --- A number given back is kept across a kill. ---
start
new_invoice
close_box "$invoice" # nothing changed: no question
no_invoice
[ -z "$(titled Kalmeno)" ] || fail "a window without changes asked"
[ "$(config_number)" = 2 ] || fail "number 2 was not given back: $(config_number)"
kill -9 "$app"
wait "$app" 2>/dev/null || true
start
new_invoice
menu "$invoice" 17 43 || fail "no menu"
settle "$invoice" || fail "the invoice window did not settle"
[ -f "$archive/fvat_00002_$year.fvt" ] || fail "after the kill number 2 was not handed out"
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=""

# --- A damaged archived invoice: told, and kept before it is written over. ---
word() {
    local n=$1
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n >> 24 & 255)) $((n >> 16 & 255)) \
        $((n >> 8 & 255)) $((n & 255)))"
}
item() { printf '%s' "$1"; word "$(printf '%s' "$2" | wc -c)"; printf '%s' "$2"; }
party() { item oNaz "$1"; for t in oAdr oKod oMia oIDn oBnk oNrK; do item $t ""; done; printf oEND; }
rm -f $archive/*
{
    item fNUM "00007/$year"; item fMcW ""; item fDWs ""; item fDSp ""; item fSpZ ""
    printf fSpz; party "Sprzedawca"
    printf fNab; party "Nabywca Uszkodzony"
    item fXyz "obce" # an item no reader knows, before the line count
    printf fIlT; word 1
    printf ftPo; word 0
    item tNaz "Papier"; item tCen "1,00"; item tJed "szt."; item tSVt "23"; printf tEND
    item ftIl "1,00"; item ftRa "0,00"
} >body.bin
damaged="$archive/fvat_00007_$year.fvt"
{ printf FVAT; word 2; word "$(stat -c %s body.bin)"; cat body.bin; } >"$damaged"
cp "$damaged" damaged.fvt
start
click "$launcher" 70 35 # "Archiwum faktur"
list=$(await_window 'Archiwum faktur VAT') || fail "no archive window"
focus "$list" || fail "the archive window took no focus"
click "$list" 100 44
click "$list" 347 385 # "Otwórz"
answer "$(question)" Return # the alert that the file is damaged
await_no_window Kalmeno || fail "the program ended"
invoice=$(await_window Faktura) || fail "the damaged invoice did not open"
focus "$invoice" || fail "no focus"
cmp -s damaged.fvt "$damaged" || fail "opening changed the file"
menu "$invoice" 101 43 || fail "no menu" # "Opcje" / "Odblokuj do edycji"
menu "$invoice" 17 43 || fail "no menu"  # "Zapisz"
settle "$invoice" || fail "the invoice window did not settle"
copies=("$damaged".uszkodzony-*)
[ -f "${copies[0]}" ] || fail "no copy of the damaged file was kept"
cmp -s damaged.fvt "${copies[0]}" || fail "the copy is not the damaged file"
grep -q "Nabywca Uszkodzony" "$damaged" || fail "the saved invoice lost what was read"
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=""

# --- The clock read once per new invoice. ---
if [ -n "$shim" ]; then
    rm -rf .kalmeno
    start LD_PRELOAD="$shim" TZ=UTC KALMENO_CLOCK_START=1798761599 KALMENO_CLOCK_STEP=31536000
    new_invoice
    menu "$invoice" 17 43
    settle "$invoice" || fail "the invoice window did not settle"
    saved=$(ls $archive)
    [ "$(echo "$saved" | wc -l)" = 1 ] || fail "not one invoice saved: $saved"
    number_year=${saved#fvat_00001_}
    number_year=${number_year%.fvt}
    grep -q "[0-9][0-9]\.[0-9][0-9]\.$number_year" "$archive/$saved" ||
        fail "the dates are not of the number's year $number_year"
    kill -9 "$app"
    wait "$app" 2>/dev/null || true
    app=""
fi
echo "typed text saved, closing asked, numbers given back, a damaged invoice kept" \
    "${shim:+, one clock reading per invoice}"

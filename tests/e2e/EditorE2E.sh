#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager: a new invoice, a buyer
# typed in, two lines added and typed, paid in cash and saved; the archive file is checked byte
# for byte. Then the program is killed (no shut-down save): started again, it hands out the
# next number and leaves the archived invoice as it was. Last the archived invoice is reopened
# from the archive window: locked, so typing changes nothing, until "Odblokuj do edycji".
# Usage: EditorE2E.sh PATH_TO_KALMENO
set -euo pipefail

program=$(realpath "$1")

work=$(mktemp -d /tmp/kalmeno-editor-e2e-XXXXXX)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "$*" >&2
    exit 1
}

# --- The expected archive file, built from the texts it must hold. ---
word() {
    local n=$1
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n >> 24 & 255)) $((n >> 16 & 255)) \
        $((n >> 8 & 255)) $((n & 255)))"
}
item() {
    printf '%s' "$1"
    word "$(printf '%s' "$2" | wc -c)"
    printf '%s' "$2"
}
party() { # name address code town id bank account
    item oNaz "$1"; item oAdr "$2"; item oKod "$3"; item oMia "$4"
    item oIDn "$5"; item oBnk "$6"; item oNrK "$7"; printf oEND
}
line() { # position name price unit rate quantity discount
    printf ftPo; word "$1"
    item tNaz "$2"; item tCen "$3"; item tJed "$4"; item tSVt "$5"; printf tEND
    item ftIl "$6"; item ftRa "$7"
}
year=$(date +%Y)
today=$(date +%d.%m.%Y)
number="00001/$year"
invoice_file() { # buyer name
    {
        item fNUM "$number"; item fMcW ""; item fDWs "$today"; item fDSp "$today"
        item fSpZ "Gotówka"
        printf fSpz; party "" "" "" "" "" "" ""
        printf fNab; party "$1" "" "00-950" "Warszawa" "" "" ""
        printf fIlT; word 2
        line 0 "Papier A4" "12,50" "ryza" "22" "3,00" "0,00"
        line 1 "Usluga ksero" "0,30" "szt." "zw" "2,50" "0,00"
    } >body.bin
    printf FVAT; word 2; word "$(stat -c %s body.bin)"; cat body.bin
}
# Typed texts are ASCII: a Polish letter typed by xdotool into the program was now and then
# lost (the toolkit's own end-to-end test covers Polish typing). The invoice still holds
# UTF-8 of the program's own: "Gotówka" from "G".
invoice_file "Firma Zolw" >expected.fvt
invoice_file "Firma Zolw i S-ka" >expected-unlocked.fvt

# --- Driving the windows. ---
mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

# Repeats the command until it succeeds; a wait that never ends is a failure, told.
wait_for() { # what command...
    local what=$1 tries=0
    shift
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt 3000 ] || fail "waited in vain: $what"
    done
}
no_window() { # title pattern
    [ -z "$(xdotool search --onlyvisible --name "$1" || true)" ]
}
# Whether a part of a window shows a dark pixel (text), not only background.
has_text() { # window WIDTHxHEIGHT+X+Y
    import -window "$1" -crop "$2" -depth 8 gray:- 2>/dev/null |
        od -An -v -tu1 | tr -s ' ' '\n' | awk '$1 != "" && $1 < 100 { found = 1 } END { exit !found }'
}
no_text() { ! has_text "$@"; }

start() {
    "$program" &
    app=$!
    launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
}

# The invoice window is at (180, 60); its form starts 21 below the window's top (under the
# menu bar), so a form point (x, y) is the window point (x, y + 21).
click() { # window x y
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
# Replaces the text of the field that has the keyboard.
replace() { # text
    xdotool key ctrl+a BackSpace
    xdotool type --delay 15 "$1"
}
# Clicks into a field, then fills it and the fields after it, moving on with Tab, and
# commits the last with Enter. (Keys only after the click: xdotool types letters outside
# the keyboard map by remapping a key, and a click right after such typing may be handled
# before the last keys.)
fill() { # window x y text...
    click "$1" "$2" "$3"
    shift 3
    replace "$1"
    shift
    local text
    for text in "$@"; do
        xdotool key Tab
        replace "$text"
    done
    xdotool key Return
}
menu_shown() {
    xwininfo -root -children | grep -Eq '\(has no name\): \(\)  [0-9]+x[0-9]+\+[0-9]+\+79 '
}
# A menu of the menu bar, then its item: the item is clicked once the menu's window (below
# the bar, at the screen's y 79) is mapped.
menu() { # window menu-x item-y
    click "$1" "$2" 9
    wait_for "the menu opens" menu_shown
    click "$1" "$(($2 + 20))" "$3"
}
# The invoice window has handled everything before this once its "O programie" window shows
# (one window thread, messages in order); then that window is closed again.
settle() { # window
    menu "$1" 146 27
    about=$(xdotool search --sync --onlyvisible --name '^O programie$' | head -n 1)
    xdotool windowclose "$about"
    wait_for "the About window closes" no_window '^O programie$'
}
save() { # window: "Plik" / "Zapisz"
    menu "$1" 17 43
    settle "$1"
}
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
# A window just shown gets the keyboard before anything is typed into it.
focused() { # window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    wait_for "the window $1 gets the keyboard" has_focus "$1"
    echo "$1"
}
row_y() { # line index: the window y of its fields
    echo $((21 + 270 + 23 * $1 + 12))
}

start
click "$launcher" 70 10
invoice=$(focused "$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)")

# Buyer: name, address, postal code and town, one after the other.
fill "$invoice" 460 111 "Firma Zolw" "" "00-950" "Warszawa"
click "$invoice" 416 231 # "G"
# "Nowy towar/usługa (pusty)" under no lines, then under one line: the button has moved
# once the window has handled the first press.
click "$invoice" 85 $((21 + 280))
settle "$invoice"
click "$invoice" 85 $((21 + 280 + 23))
settle "$invoice"
# A row from its name: Nazwa, Ilosc, Jednostka, CenaNetto, Rabat, StawkaVat (Tab skips the
# display-only fields); the name field spans the form's x 40 to 190.
fill "$invoice" 115 "$(row_y 0)" "Papier A4" "3" "ryza" "12,5" "0" "22"
fill "$invoice" 115 "$(row_y 1)" "Usluga ksero" "2,5" "szt." "0,30" "0" "zw"
save "$invoice"

archived=".kalmeno/archiwum/fvat_00001_$year.fvt"
[ -f "$archived" ] || fail "no $archived after Zapisz"
import -window root "${KALMENO_E2E_SHOT:-/dev/null}" 2>/dev/null || true
cmp expected.fvt "$archived" || {
    od -c "$archived" | head -n 40
    fail "the archive file does not hold the invoice as typed"
}
cp "$archived" saved.fvt

# Killed: no shut-down save. The number was written when the form took it.
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=""

start
click "$launcher" 70 10
invoice=$(focused "$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)")
save "$invoice"
[ -f ".kalmeno/archiwum/fvat_00002_$year.fvt" ] || fail "the next start did not take number 2"
cmp saved.fvt "$archived" || fail "the archived invoice 1 was changed"
menu "$invoice" 17 59 # "Zamknij"
wait_for "the invoice window closes" no_window '^Faktura$'

# Reopened from the archive window. The list shows the two invoices in directory order, so
# invoice 1 is found by its buyer first: rows are 14 high from y 37, read off the screen.
row() { echo "300x12+11+$((38 + 14 * $1))"; }
click "$launcher" 70 35
archive=$(focused "$(xdotool search --sync --onlyvisible --name '^Archiwum faktur VAT$' | head -n 1)")
wait_for "both invoices listed" has_text "$archive" "$(row 1)"
click "$archive" 200 19
xdotool type --delay 15 "Zolw"
click "$archive" 373 17 # "Szukaj"
wait_for "only invoice 1 listed" no_text "$archive" "$(row 1)"
has_text "$archive" "$(row 0)" || fail "the search for the buyer found nothing"
click "$archive" 100 44
click "$archive" 347 385 # "Otwórz"
invoice=$(focused "$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)")
# Locked: typing into the buyer's name changes nothing; saving writes the same invoice.
fill "$invoice" 460 111 "Ktos Inny"
save "$invoice"
cmp saved.fvt "$archived" || fail "a locked invoice was changed by typing"
# "Opcje" / "Odblokuj do edycji", then the typing counts.
menu "$invoice" 101 43
settle "$invoice"
fill "$invoice" 460 111 "Firma Zolw i S-ka"
save "$invoice"
cmp expected-unlocked.fvt "$archived" || {
    od -c "$archived" | sed -n 9,14p
    fail "the unlocked invoice did not take the new buyer"
}
echo "invoice 1 saved byte for byte, kept across a kill, reopened locked and unlocked"

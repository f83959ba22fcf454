#!/usr/bin/env bash
# The real program sending to a local KSeF server of the test's own, on the X server it is
# given, with a window manager: a new invoice typed in, "Plik" > "Wyślij do KSeF" confirmed;
# the window's title shows KSeF's number once KSeF has given it, the state file keeps it,
# "Odblokuj do edycji" then refuses, and the archive window finds the invoice by that number.
# Usage: KsefE2E.sh PATH_TO_KALMENO PATH_TO_KsefDataFolder PATH_TO_ksef-server.sh
set -euo pipefail

program=$(realpath "$1")
setup=$(realpath "$2")
server_script=$(realpath "$3")

work=$(mktemp -d /tmp/kalmeno-ksef-e2e-XXXXXX)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    bash "$server_script" stop "$work/server" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "$*" >&2
    import -window root "${KALMENO_E2E_FAIL_SHOT:-/dev/null}" 2>/dev/null || true
    exit 1
}

info=$(bash "$server_script" start "$work/server" --nip 5260250274)
"$setup" "$info" || fail "the data folder could not be made"

mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

wait_for() { # what command...
    local what=$1 tries=0
    shift
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -lt 3000 ] || fail "waited in vain: $what"
    done
}
no_window() { [ -z "$(xdotool search --onlyvisible --name "$1" || true)" ]; }
has_window() { [ -n "$(xdotool search --onlyvisible --name "$1" || true)" ]; }
has_text() { # window WIDTHxHEIGHT+X+Y
    import -window "$1" -crop "$2" -depth 8 gray:- 2>/dev/null |
        od -An -v -tu1 | tr -s ' ' '\n' | awk '$1 != "" && $1 < 100 { found = 1 } END { exit !found }'
}
no_text() { ! has_text "$@"; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
replace() {
    xdotool key ctrl+a BackSpace
    xdotool type --delay 15 "$1"
}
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
menu() { # window menu-x item-y
    click "$1" "$2" 9
    wait_for "the menu opens" menu_shown
    click "$1" "$(($2 + 20))" "$3"
}
settle() { # window
    menu "$1" 146 27
    about=$(xdotool search --sync --onlyvisible --name '^O programie$' | head -n 1)
    xdotool windowclose "$about"
    wait_for "the About window closes" no_window '^O programie$'
}
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
focused() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    wait_for "the window $1 gets the keyboard" has_focus "$1"
    echo "$1"
}
row_y() { echo $((21 + 270 + 23 * $1 + 12)); }
# Presses the default button of the alert titled "KSeF" (its last one: Enter).
answer_alert() {
    local alert
    alert=$(focused "$(xdotool search --sync --onlyvisible --name '^KSeF$' | head -n 1)")
    xdotool key Return
    wait_for "the alert closes" no_window '^KSeF$'
}

"$program" &
app=$!
launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
click "$launcher" 70 10
invoice=$(focused "$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)")

fill "$invoice" 460 111 "Hurtownia Nowak" "ul. Krotka 1" "00-950" "Warszawa"
click "$invoice" 416 231 # "G": cash
click "$invoice" 85 $((21 + 280))
settle "$invoice"
fill "$invoice" 115 "$(row_y 0)" "Papier A4" "3" "ryza" "12,5" "0" "23"
settle "$invoice"

menu "$invoice" 17 91 # "Plik" > "Wyślij do KSeF": saved, then the question
answer_alert
# The title follows the KSeF thread and ends with the number; then the alert tells it.
wait_for "the KSeF number in the title" has_window 'KSeF: 5260250274-'
title=$(xdotool getwindowname "$invoice")
number=${title##*KSeF: }
[[ "$number" =~ ^5260250274-[0-9]{8}-[0-9A-F]{12}-[0-9A-F]{2}$ ]] || fail "no KSeF number in: $title"
import -window root "${KALMENO_E2E_SHOT:-/dev/null}" 2>/dev/null || true
answer_alert

year=$(date +%Y)
state=".kalmeno/ksef/fvat_00001_$year.ksef"
[ -f "$state" ] || fail "no state file $state"
grep -qa -- "$number" "$state" || fail "the state file does not keep $number"

# Accepted by KSeF: "Opcje" > "Odblokuj do edycji" refuses.
menu "$invoice" 97 43
refusal=$(xdotool search --sync --onlyvisible --name '^Odblokuj do edycji$' | head -n 1)
focused "$refusal" >/dev/null
xdotool key Return
wait_for "the refusal closes" no_window '^Odblokuj do edycji$'

# The archive finds it by its KSeF number, and nothing by another.
click "$launcher" 70 35
archive=$(focused "$(xdotool search --sync --onlyvisible --name '^Archiwum faktur VAT$' | head -n 1)")
fill "$archive" 200 19 "${number:20:12}"
click "$archive" 373 17
wait_for "the invoice found by its KSeF number" has_text "$archive" 300x12+11+38
import -window root "${KALMENO_E2E_SHOT_ARCHIVE:-/dev/null}" 2>/dev/null || true
fill "$archive" 200 19 "FFFFFFFFFFFF"
click "$archive" 373 17
wait_for "no invoice for another number" no_text "$archive" 300x12+11+38
echo "sent: $number"

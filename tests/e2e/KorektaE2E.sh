#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager: an invoice typed and
# saved, reopened from the archive window, corrected ("Plik" / "Korekta…": a reason, a smaller
# quantity) and the correction saved; the archive window finds the correction by its reason
# and opens it; `kalmeno --pdf` prints it. The original's file is never changed.
# Usage: KorektaE2E.sh PATH_TO_KALMENO
set -euo pipefail

program=$(realpath "$1")

work=$(mktemp -d /tmp/kalmeno-korekta-e2e-XXXXXX)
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

year=$(date +%Y)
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
has_text() { # window WIDTHxHEIGHT+X+Y
    import -window "$1" -crop "$2" -depth 8 gray:- 2>/dev/null |
        od -An -v -tu1 | tr -s ' ' '\n' | awk '$1 != "" && $1 < 100 { found = 1 } END { exit !found }'
}
no_text() { ! has_text "$@"; }
click() { # window x y
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
replace() { # text
    xdotool key ctrl+a BackSpace
    xdotool type --delay 15 "$1"
}
fill() { # window x y text...: the field clicked, then the fields after it by Tab; Enter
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
# A menu's window, below the menu bar of a window whose top is at the screen's y `top`.
menu_shown() { # top
    xwininfo -root -children | grep -Eq "\\(has no name\\): \\(\\)  [0-9]+x[0-9]+\\+[0-9]+\\+$(($1 + 19)) "
}
# A menu of the menu bar, then its item once the menu's window is mapped. Invoice windows
# stand at the screen's y 60, correction windows at 40.
menu() { # window menu-x item-y [window top]
    click "$1" "$2" 9
    wait_for "the menu opens" menu_shown "${4:-60}"
    click "$1" "$(($2 + 20))" "$3"
}
no_window() { # title pattern
    [ -z "$(xdotool search --onlyvisible --name "$1" || true)" ]
}
# The invoice window has handled everything before this once its "O programie" window shows
# (one window thread, messages in order); then that window is closed again.
settle() { # window
    menu "$1" 146 27
    about=$(xdotool search --sync --onlyvisible --name '^O programie$' | head -n 1)
    xdotool windowclose "$about"
    wait_for "the About window closes" no_window '^O programie$'
}
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
focused() { # window
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    wait_for "the window $1 gets the keyboard" has_focus "$1"
    echo "$1"
}
window_named() { # title pattern
    xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

"$program" &
app=$!
launcher=$(window_named '^Kalmeno 0\.6\.1$')

# An invoice: a buyer and one line, Papier 3 x 12,50 at 23 %, saved ("Plik" / "Zapisz").
click "$launcher" 70 10
invoice=$(focused "$(window_named '^Faktura$')")
fill "$invoice" 460 111 "Firma Zolw"
click "$invoice" 85 $((21 + 280))
settle "$invoice"
fill "$invoice" 115 $((21 + 270 + 12)) "Papier" "3" "szt." "12,5" "0" "23"
menu "$invoice" 17 43
archived=".kalmeno/archiwum/fvat_00001_$year.fvt"
wait_for "the invoice is saved" test -f "$archived"
cp "$archived" original.fvt

# Reopened from the archive window, then corrected.
click "$launcher" 70 35
archive=$(focused "$(window_named '^Archiwum faktur VAT$')")
wait_for "the invoice is listed" has_text "$archive" "300x12+11+38"
click "$archive" 100 44
click "$archive" 347 385 # "Otwórz"
wait_for "the invoice opens" test "$(xdotool search --onlyvisible --name '^Faktura$' | wc -l)" -eq 2
reopened=$(xdotool search --onlyvisible --name '^Faktura$' | grep -vx "$invoice" | head -n 1)
reopened=$(focused "$reopened")
menu "$reopened" 17 91 # "Korekta…", the fifth item of "Plik"
korekta=$(focused "$(window_named '^Faktura korygu')")
# (xdotool matches titles byte by byte: the title is found by its ASCII part.)
# The reason, then the quantity of the one line after the correction: 3 -> 2.
fill "$korekta" 300 $((21 + 220)) "Zwrot towaru"
fill "$korekta" 205 $((21 + 401 + 12)) "2"
import -window "$korekta" "${KALMENO_E2E_SHOT:-/dev/null}" 2>/dev/null || true
menu "$korekta" 17 27 40 # "Zapisz"
corrected=".kalmeno/archiwum/fkor_KOR_00001_$year.fkr"
wait_for "the correction is saved" test -f "$corrected"
cmp original.fvt "$archived" || fail "the correction changed the original's file"
[ "$(head -c 4 "$corrected")" = FKOR ] || fail "the correction file is no correction"

# The archive finds the correction by its reason and opens it in a correction window.
click "$launcher" 70 35
archive=$(focused "$(window_named '^Archiwum faktur VAT$')")
wait_for "both are listed" has_text "$archive" "300x12+11+52"
click "$archive" 200 19
xdotool type --delay 15 "zwrot"
click "$archive" 373 17 # "Szukaj"
wait_for "only the correction is listed" no_text "$archive" "300x12+11+52"
has_text "$archive" "300x12+11+38" || fail "the search for the reason found nothing"
click "$archive" 100 44
click "$archive" 347 385 # "Otwórz"
wait_for "the correction opens" test "$(xdotool search --onlyvisible --name '^Faktura korygu' | wc -l)" -eq 2

# Printed to PDF: the title, the reference and the amount given back (46,13 - 30,75).
"$program" --pdf "$corrected" korekta.pdf kopia || fail "kalmeno --pdf refused the correction"
text=$(pdftotext -layout korekta.pdf -)
for wanted in "FAKTURA KORYGUJĄCA nr KOR/00001/$year" "(kopia)" "do faktury nr 00001/$year" \
    "Przyczyna korekty: Zwrot towaru" "Do zwrotu zł: 15,38"; do
    grep -qF "$wanted" <<<"$text" || fail "the printed correction lacks: $wanted"
done
echo "invoice saved, reopened, corrected, the correction saved, found, reopened and printed"

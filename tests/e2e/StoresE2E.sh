#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager: a goods entry added
# through the goods dialog ("Towary/Usługi", "Dodaj", name, "kg", price, "OK"), handed to a new
# invoice with "Do faktury >>", the invoice saved ("Plik", "Zapisz"), then "Wyjście". The goods
# store file and the invoice's archive file both hold the entry.
# Usage: StoresE2E.sh PATH_TO_KALMENO
set -euo pipefail

program=$(realpath "$1")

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

# A part of a window as raw pixels: WINDOW WIDTHxHEIGHT+X+Y (window coordinates).
grab() {
    import -window "$1" -crop "$2" -depth 8 gray:- 2>/dev/null
}

# Whether the part holds a dark pixel (text), not only background.
has_text() {
    grab "$1" "$2" | od -An -v -tu1 | tr -s ' ' '\n' | awk '$1 != "" && $1 < 100 { found = 1 } END { exit !found }'
}

# Waits until the part of the window shows text, or fails after many looks.
wait_for_text() {
    local tries=0
    until has_text "$1" "$2"; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "no text in $2 of the window: $3"; exit 1; }
    done
}

# Waits until the part of the window no longer looks as it did in the file.
wait_for_change() {
    local tries=0
    while grab "$1" "$2" | cmp -s - "$3"; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "the window did not change: $4"; exit 1; }
    done
}

# openbox runs its start-up command once it manages the screen.
mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

# A keyboard with the Polish letters on it (AltGr), as a Polish user's is. Without them xdotool
# types "ę" by remapping a spare key for a moment, and a program that reads the key before it
# has taken in the new keyboard map gets another character or none: under load that lost
# letters of the typed name.
setxkbmap pl

"$program" &
app=$!

launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
# "Towary/Usługi": (0, 60, 140, 80) in the launcher.
xdotool mousemove --window "$launcher" 70 70 click 1
browser=$(xdotool search --sync --onlyvisible --name '^Towary/Us' | head -n 1)
# "Dodaj": (5, 305, 45, 330).
xdotool mousemove --window "$browser" 25 317 click 1
dialog=$(xdotool search --sync --onlyvisible --name '^Edycja Towaru' | head -n 1)

# "Nazwa :" (10, 10, 320, 40), its entry right of the divider at 70: "Nowy towar" replaced.
name='Zeszyt w kratkę A5'
xdotool mousemove --window "$dialog" 200 25 click 1
xdotool key End
xdotool key --repeat 10 BackSpace
xdotool type --delay 20 "$name"
# "kg": (239, 48, 264, 60).
xdotool mousemove --window "$dialog" 251 54 click 1
# "Cena :" (10, 130, 178, 160), its entry right of the divider at 100: "0,00" replaced.
xdotool mousemove --window "$dialog" 140 145 click 1
xdotool key End
xdotool key --repeat 4 BackSpace
xdotool type --delay 20 "3,50"
# "OK": (115, 180, 205, 190).
xdotool mousemove --window "$dialog" 160 186 click 1

# "Nowa faktura": (0, 0, 140, 20) in the launcher; the new invoice window is the current one.
xdotool mousemove --window "$launcher" 70 10 click 1
invoice=$(xdotool search --sync --onlyvisible --name '^Faktura$' | head -n 1)
# The row under the column titles holds the form's buttons until a line comes.
lines='400x40+0+285'
wait_for_text "$invoice" "$lines" "the invoice form"
grab "$invoice" "$lines" >before-line

# Activated, the browser lists the new entry; its first row is (5, 35) on in the list.
xdotool mousemove --window "$browser" 70 200 click 1
wait_for_text "$browser" '100x12+8+37' "the browser's first row"
xdotool mousemove --window "$browser" 40 42 click 1
# "Do faktury >>": (15, 335, 140, 360).
xdotool mousemove --window "$browser" 77 347 click 1
wait_for_change "$invoice" "$lines" before-line "the invoice's new line"

# "Plik", then "Zapisz", its second item, once the menu has opened over the form (a click
# before that would land on the form). The save is queued in the invoice window before the
# quit request that "Wyjście" brings it, so the file is written before the program ends.
menu='60x40+0+22'
grab "$invoice" "$menu" >before-menu
xdotool mousemove --window "$invoice" 16 8 click 1
wait_for_change "$invoice" "$menu" before-menu "the menu Plik"
xdotool mousemove --window "$invoice" 30 43 click 1

# "Wyjście": (0, 145, 140, 165) in the launcher.
xdotool mousemove --window "$launcher" 70 155 click 1
status=0
wait "$app" || status=$?
app=""
if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status"
    exit 1
fi

# Tagged texts: the tag, a big-endian length, the UTF-8 bytes.
tagged() {
    printf '%s' "$1" | od -An -tx1 | tr -d ' \n'
    printf '%08x' "$(printf '%s' "$2" | wc -c)"
    printf '%s' "$2" | od -An -tx1 | tr -d ' \n'
}
hex() {
    od -An -v -tx1 "$1" | tr -d ' \n'
}

goods=.kalmeno/towary.dat
[ -f "$goods" ] || { echo "no $goods"; exit 1; }
# Magic "DB_T", version 1; one entry: name, price, unit, VAT rate, "tEND".
record=$(tagged tNaz "$name")$(tagged tCen "3,50")$(tagged tJed kg)$(tagged tSVt 22)
record+=$(printf 'tEND' | od -An -tx1 | tr -d ' \n')
expected=$(printf 'DB_T' | od -An -tx1 | tr -d ' \n')00000001
expected+=$(printf '%08x' $((4 + ${#record} / 2)))00000001$record
if [ "$(hex "$goods")" != "$expected" ]; then
    echo "the goods store file is not the one entry:"
    od -c "$goods" | head -20
    exit 1
fi

archived=$(compgen -G '.kalmeno/archiwum/fvat_*.fvt' | head -n 1) || { echo "no invoice file in the archive"; exit 1; }
if [[ "$(hex "$archived")" != *"$(tagged tNaz "$name")"* ]]; then
    echo "the invoice file $archived does not hold the goods"
    exit 1
fi
echo "the goods are in $goods and in $archived"

#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager: "Konfiguracja" in the
# launcher, a seller name with Polish letters typed into the dialog, "Wyjście"; the program
# ends and the name is in the configuration file, byte for byte.
# Usage: KalmenoConfigE2E.sh PATH_TO_KALMENO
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

# openbox runs its start-up command once it manages the screen.
mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

# A keyboard with the Polish letters on it (AltGr), as a Polish user's is. Without them xdotool
# types "ł" by remapping a spare key for a moment, and a program that reads the key before it
# has taken in the new keyboard map gets another character or none.
setxkbmap pl

"$program" &
app=$!

launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
# "Konfiguracja": (0, 120, 140, 140) in the launcher.
xdotool mousemove --window "$launcher" 70 130 click 1
dialog=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1 - Konfiguracja$' | head -n 1)

# The entry of "Nazwa :": the field is (10, 20, 240, 40) in the box at (10, 60), its entry
# right of the divider at 60.
name='Zakład Usługowy „Żółw” Łódź'
xdotool mousemove --window "$dialog" 165 90 click 1
xdotool type --delay 20 "$name"

# "Wyjście": (0, 145, 140, 165) in the launcher. Nothing was committed with Enter.
xdotool mousemove --window "$launcher" 70 155 click 1
status=0
wait "$app" || status=$?
app=""
if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status"
    exit 1
fi

config=.kalmeno/config.dat
[ -f "$config" ] || { echo "no $config"; exit 1; }
# Header "conf", version 1; body: "fNum", the number 1, "sNaz", the length, the text.
length=$(printf '%s' "$name" | wc -c)
expected=$(printf 'conf\0\0\0\001' | od -An -tx1 | tr -d ' \n')
expected_name=$(printf 'fNum\0\0\0\001sNaz' | od -An -tx1 | tr -d ' \n')
expected_name+=$(printf '%08x' "$length")
expected_name+=$(printf '%s' "$name" | od -An -tx1 | tr -d ' \n')
actual=$(head -c 8 "$config" | od -An -tx1 | tr -d ' \n')
actual_name=$(tail -c +13 "$config" | head -c $((16 + length)) | od -An -tx1 | tr -d ' \n')
if [ "$actual" != "$expected" ] || [ "$actual_name" != "$expected_name" ]; then
    echo "the configuration file does not hold the typed name"
    od -c "$config" | head -n 20
    exit 1
fi
echo "the seller name was kept: $name"

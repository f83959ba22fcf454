#!/usr/bin/env bash
# The real program, on the X server it is given, with a window manager: in "Towary/Usługi" the
# first entry chosen and "Usuń" pressed asks "Usunąć „…”?"; Escape keeps the entry, "Anuluj"
# keeps it, "Usuń" (Enter, its default) removes it. After "Wyjście" the goods store file holds
# only the other entry.
# Usage: StoreRemoveE2E.sh PATH_TO_KALMENO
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

# Tagged texts: the tag, a big-endian length, the UTF-8 bytes.
tagged() {
    printf '%s' "$1" | od -An -tx1 | tr -d ' \n'
    printf '%08x' "$(printf '%s' "$2" | wc -c)"
    printf '%s' "$2" | od -An -tx1 | tr -d ' \n'
}
hex() {
    od -An -v -tx1 "$1" | tr -d ' \n'
}
record() {
    printf '%s' "$(tagged tNaz "$1")$(tagged tCen "$2")$(tagged tJed szt.)$(tagged tSVt 23)"
    printf 'tEND' | od -An -tx1 | tr -d ' \n'
}
# The goods store: magic "DB_T", version 1, the body's size, the count, the records.
store() {
    local body=""
    for r in "$@"; do body+=$r; done
    printf '%s' "$(printf 'DB_T' | od -An -tx1 | tr -d ' \n')00000001$(printf '%08x' $((4 + ${#body} / 2)))$(printf '%08x' $#)$body"
}
atrament=$(record Atrament 5,00)
bibula=$(record Bibuła 2,00)
mkdir .kalmeno
perl -e 'print pack("H*", $ARGV[0])' "$(store "$atrament" "$bibula")" >.kalmeno/towary.dat

# Visible windows with the title, one id a line (none: empty).
windows_named() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}
# Waits until no window has the title, or fails after many looks.
wait_gone() {
    local tries=0
    while [ -n "$(windows_named "$1")" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "the window $1 stayed: $2"; exit 1; }
    done
}
# "Usuń" of the browser: (50, 305, 90, 330); the question, once it is up.
ask() {
    xdotool mousemove --window "$browser" 70 317 click 1
    question=$(xdotool search --sync --onlyvisible --name '^Usu' | head -n 1)
}

mkfifo wm-ready
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <wm-ready

"$program" &
app=$!

launcher=$(xdotool search --sync --onlyvisible --name '^Kalmeno 0\.6\.1$' | head -n 1)
# "Towary/Usługi": (0, 60, 140, 80) in the launcher.
xdotool mousemove --window "$launcher" 70 70 click 1
browser=$(xdotool search --sync --onlyvisible --name '^Towary/Us' | head -n 1)
# The first row, (5, 35) on in the list: "Atrament".
xdotool mousemove --window "$browser" 40 42 click 1

ask
xdotool windowactivate --sync "$question" key Escape
wait_gone '^Usu' "Escape"
ask
xdotool windowactivate --sync "$question" key Return
wait_gone '^Usu' "Enter"

# "Wyjście": (0, 145, 140, 165) in the launcher; the stores are saved on the way out.
xdotool mousemove --window "$launcher" 70 155 click 1
status=0
wait "$app" || status=$?
app=""
if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status"
    exit 1
fi
if [ "$(hex .kalmeno/towary.dat)" != "$(store "$bibula")" ]; then
    echo "the goods store file is not Bibuła alone:"
    od -c .kalmeno/towary.dat | head -20
    exit 1
fi
echo "Escape kept the entry, Usuń removed it"

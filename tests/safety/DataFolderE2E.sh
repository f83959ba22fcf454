#!/usr/bin/env bash
# The real program on the X server it is given, with a window manager, for the data folder's
# safety: a second copy in the same folder says so and writes nothing, a copy in another
# folder runs side by side, a killed copy does not lock the folder; a damaged store is kept as
# a copy with an alert at start; what a killed save left is removed at start.
# Usage: DataFolderE2E.sh PATH_TO_KALMENO
set -euo pipefail

program=$(realpath "$1")
work=$(mktemp -d /tmp/kalmeno-safety-XXXXXX)
wm=""
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

mkfifo "$work/wm-ready"
openbox --startup "sh -c 'echo > $work/wm-ready'" >/dev/null 2>&1 &
wm=$!
read -r _ <"$work/wm-ready"

# Starts the program in a folder; sets $started to its process id.
start() {
    (cd "$1" && exec "$program") &
    started=$!
    pids+=("$started")
}

# The visible window of a process whose title matches; waits for it. xdotool walks the window
# tree and ends with an X error (BadWindow) when a window goes meanwhile, as the windows of a
# copy that has just ended do: the search then starts again.
window_of() {
    local found=""
    until [ -n "$found" ]; do
        found=$(xdotool search --all --sync --onlyvisible --pid "$1" --name "$2" 2>/dev/null |
            head -n 1) || found=""
    done
    echo "$found"
}

# "Wyjście": (0, 145, 140, 165) in the launcher; then waits for the process, its status in $ended.
quit_by_wyjscie() {
    local launcher
    launcher=$(window_of "$1" '^Kalmeno 0\.6\.1$')
    xdotool mousemove --window "$launcher" 70 155 click 1
    ended=0
    wait "$1" || ended=$?
}

answer_alert() {
    xdotool windowactivate --sync "$1" key Return
}

# Every file of a folder with its bytes' checksum and its modification time.
snapshot() {
    (cd "$1" && find . -type f -printf '%p %T@ ' -exec sha1sum {} \; | sort)
}

# A store file written out by hand: "DB_T", version 1, body length, count, records.
word() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
item() { printf '%s' "$1"; word "${#2}"; printf '%s' "$2"; }
goods_record() { item tNaz "$1"; item tCen "$2"; item tJed "szt."; item tSVt "22"; printf tEND; }
goods_store() {
    local body
    body=$(mktemp "$work/body-XXXXXX")
    { word 3; goods_record "Papier A4" "12,50"; goods_record "Toner" "199,00"; goods_record "Zszywacz" "25,00"; } >"$body"
    { printf DB_T; word 1; word "$(stat -c %s "$body")"; cat "$body"; } >"$1"
    rm -f "$body"
}

# --- One program per data folder. ---
mkdir -p "$work/a/.kalmeno" "$work/b"
goods_store "$work/a/.kalmeno/towary.dat"
start "$work/a"
first=$started
window_of "$first" '^Kalmeno 0\.6\.1$' >/dev/null
before=$(snapshot "$work/a")

start "$work/a"
second=$started
alert=$(window_of "$second" '^Kalmeno$')
if xdotool search --all --onlyvisible --pid "$second" --name '^Kalmeno 0\.6\.1$' >/dev/null 2>&1; then
    fail "the second copy opened a launcher"
fi
answer_alert "$alert"
status=0
wait "$second" || status=$?
[ "$status" -eq 1 ] || fail "the second copy ended with status $status, not 1"
[ "$(snapshot "$work/a")" = "$before" ] || fail "the second copy changed the data folder"
echo "second copy in the same folder: alert, status 1, nothing written"

# A copy in another folder runs side by side.
start "$work/b"
other=$started
quit_by_wyjscie "$other"
[ "$ended" -eq 0 ] || fail "the copy in another folder ended with status $ended"
[ -f "$work/b/.kalmeno/config.dat" ] || fail "the copy in another folder wrote no configuration"
echo "copy in another folder: ran and saved"

# A killed copy leaves the folder free.
kill -9 "$first"
wait "$first" 2>/dev/null || true
start "$work/a"
third=$started
quit_by_wyjscie "$third"
[ "$ended" -eq 0 ] || fail "the copy after the killed one ended with status $ended"
echo "after a killed copy: the next one runs"

# --- A damaged store is kept. ---
mkdir -p "$work/c/.kalmeno"
goods_store "$work/c/.kalmeno/towary.dat"
whole=$(stat -c %s "$work/c/.kalmeno/towary.dat")
truncate -s $((whole - 7)) "$work/c/.kalmeno/towary.dat"
cp "$work/c/.kalmeno/towary.dat" "$work/damaged.dat"
start "$work/c"
damaged=$started
alert=$(window_of "$damaged" '^Kalmeno$')
copies=("$work"/c/.kalmeno/towary.dat.uszkodzony-*)
[ ${#copies[@]} -eq 1 ] && [ -f "${copies[0]}" ] || fail "no copy of the damaged store"
[[ "$(basename "${copies[0]}")" =~ ^towary\.dat\.uszkodzony-[0-9]{8}-[0-9]{6}$ ]] ||
    fail "copy named ${copies[0]}"
cmp -s "${copies[0]}" "$work/damaged.dat" || fail "the copy differs from the damaged file"
if [ -n "${KALMENO_SHOT:-}" ]; then import -window root "$KALMENO_SHOT"; fi
answer_alert "$alert"
quit_by_wyjscie "$damaged"
[ "$ended" -eq 0 ] || fail "the program with the damaged store ended with status $ended"
cmp -s "${copies[0]}" "$work/damaged.dat" || fail "the copy changed at quit"
[ "$(head -c 4 "$work/c/.kalmeno/towary.dat")" = "DB_T" ] || fail "the store was not written again"
echo "damaged store: copy ${copies[0]##*/} kept, alert shown, store written again"

# --- Leftover temporaries of a killed save. ---
mkdir -p "$work/d/.kalmeno/archiwum"
goods_store "$work/d/.kalmeno/towary.dat"
for name in .kalmeno/towary.dat.tmp1a2b3c .kalmeno/config.dat.tmp000000 \
    .kalmeno/archiwum/fvat_00012_2026.fvt.tmpabcdef; do
    echo "half a save" >"$work/d/$name"
done
for name in .kalmeno/notatki.txt.tmp123456 .kalmeno/towary.dat.tmpXYZ123 \
    .kalmeno/archiwum/fvat_00012_2026.fvt; do
    echo "keep" >"$work/d/$name"
done
start "$work/d"
leftover=$started
window_of "$leftover" '^Kalmeno 0\.6\.1$' >/dev/null
# The removal runs beside the start-up; the run ends only once it is done.
quit_by_wyjscie "$leftover"
[ "$ended" -eq 0 ] || fail "ended with status $ended"
for name in .kalmeno/towary.dat.tmp1a2b3c .kalmeno/config.dat.tmp000000 \
    .kalmeno/archiwum/fvat_00012_2026.fvt.tmpabcdef; do
    [ ! -e "$work/d/$name" ] || fail "$name was not removed"
done
for name in .kalmeno/notatki.txt.tmp123456 .kalmeno/towary.dat.tmpXYZ123 \
    .kalmeno/archiwum/fvat_00012_2026.fvt; do
    [ "$(cat "$work/d/$name")" = "keep" ] || fail "$name was touched"
done
echo "leftover temporaries: the program's own removed, others kept"

#!/usr/bin/env bash
# The real program, run as another user (nobody) where permissions matter, with data files
# that are there but cannot be read: a store and the configuration the user may not read, a
# FIFO by a store's name, a damaged configuration of which no copy can be kept. Each is told
# at start and never written during the run; no number is taken while the configuration
# cannot be written, and none is handed out again once the user mends the cause and goes on.
# Usage: UnreadableFilesE2E.sh PROGRAM SAFETY_TOOL (on the X server of $DISPLAY)
set -euo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=Driver.sh
source "$here/Driver.sh"

program=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d /tmp/kalmeno-unreadable-XXXXXX)
chmod 755 "$work"
app=""
wm=""
cleanup() {
    cd /
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

case=setup
fail() {
    echo "FAIL ($case): $*"
    exit 1
}

start_wm "$work"
nobody_group=$(id -gn nobody)

# A data folder with stores of a few entries and the configuration's next number.
folder() { # name next
    mkdir -p "$work/$1"
    "$tool" make "$work/$1" 5 >/dev/null
    (cd "$work/$1" && "$tool" check . >/dev/null) || fail "the sample folder does not load"
    mkdir -p "$work/$1/.kalmeno/archiwum"
    chown -R nobody:"$nobody_group" "$work/$1"
    cd "$work/$1"
}

# Starts the program as nobody in the current folder; $launcher is its launcher.
start_as_nobody() {
    setpriv --reuid=nobody --regid="$nobody_group" --clear-groups env HOME="$work" "$program" \
        2>>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
}

# The alert with this title is up: answers it with Return.
told() { # title
    local alert
    alert=$(await_window "$1") || fail "no alert \"$1\"; the program is gone"
    answer "$alert" Return || fail "the alert could not be answered"
    await_no_window "$1" || fail "the program ended with the alert"
}

await_end() {
    local status=0
    wait "$app" || status=$?
    app=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

next_number() {
    "$tool" check . | sed -n 's/^next //p'
}

# --- A store and the configuration the user may not read. ---
case="unreadable store and configuration"
folder a
chmod 000 .kalmeno/towary.dat .kalmeno/config.dat
cp -p .kalmeno/towary.dat "$work/towary.before"
start_as_nobody
told Kalmeno # both named at start
click "$launcher" 70 10
invoice=$(await_window Faktura) || fail "no invoice window"
told Błąd # no number can be recorded
menu "$invoice" 17 43 || fail "no Zapisz"
told Błąd # the invoice cannot be saved
[ -z "$(ls .kalmeno/archiwum)" ] || fail "an invoice was saved: $(ls .kalmeno/archiwum)"
# The user mends the configuration's permission and saves again: the file's number is taken.
chmod 644 .kalmeno/config.dat
menu "$invoice" 17 43 || fail "no Zapisz"
settle "$invoice" || fail "the invoice window did not settle"
[ -z "$(titled Błąd)" ] || fail "the save after the mend was refused"
[ "$(ls .kalmeno/archiwum)" = "fvat_00001_$(date +%Y).fvt" ] ||
    fail "archived: $(ls .kalmeno/archiwum)"
click "$launcher" 70 155
told Kalmeno # the store was not written
await_end
cmp -s .kalmeno/towary.dat "$work/towary.before" || fail "the unreadable store was written"
[ "$(stat -c %a .kalmeno/towary.dat)" = 0 ] || fail "the store's mode changed"
chmod 644 .kalmeno/towary.dat
[ "$(next_number)" = 2 ] || fail "next number $(next_number), not 2"
[ -z "$(find .kalmeno -name '*.uszkodzony-*')" ] || fail "a copy of an unreadable file was made"
echo "$case: told at start, no number while blocked, saved once mended, the store untouched"

# --- A FIFO by a store's name: the start does not hang on it. ---
case="FIFO as the goods store"
folder b
rm .kalmeno/towary.dat
mkfifo .kalmeno/towary.dat
chown nobody .kalmeno/towary.dat
start_as_nobody
told Kalmeno
click "$launcher" 70 155
told Kalmeno
await_end
[ -p .kalmeno/towary.dat ] || fail "the FIFO was replaced"
echo "$case: started, told, left a FIFO"

# --- A damaged configuration of which no copy can be kept (the folder is not the user's):
# it is not written, no number is taken; once the folder is writable the copy is kept, and
# the number read from the damaged file goes on. ---
case="damaged configuration, no copy"
folder c
printf 'conf\0\0\0\1\0\0\0\14fNum\0\0\0\7what' >.kalmeno/config.dat # an unknown item
chown nobody .kalmeno/config.dat
touch .kalmeno/kalmeno.lock
chown nobody .kalmeno/kalmeno.lock
chown root .kalmeno
chmod 755 .kalmeno
cp .kalmeno/config.dat "$work/config.before"
start_as_nobody
told Kalmeno
click "$launcher" 70 10
invoice=$(await_window Faktura) || fail "no invoice window"
told Błąd
cmp -s .kalmeno/config.dat "$work/config.before" || fail "the damaged configuration was written"
chmod 777 .kalmeno
menu "$invoice" 17 43 || fail "no Zapisz"
settle "$invoice" || fail "the invoice window did not settle"
[ -z "$(titled Błąd)" ] || fail "the save after the mend was refused"
[ "$(ls .kalmeno/archiwum)" = "fvat_00007_$(date +%Y).fvt" ] ||
    fail "archived: $(ls .kalmeno/archiwum)"
copies=(.kalmeno/config.dat.uszkodzony-*)
[ -f "${copies[0]}" ] && cmp -s "${copies[0]}" "$work/config.before" ||
    fail "no copy of the damaged configuration"
click "$launcher" 70 155
await_end
[ "$(next_number)" = 8 ] || fail "next number $(next_number), not 8"
echo "$case: not written while no copy could be kept; copy kept and number 7 taken once mended"

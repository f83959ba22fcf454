#!/usr/bin/env bash
# The real program killed with SIGKILL while it saves, again and again, on one data folder
# with large stores. Every run: start, take a number ("Nowa faktura"), type a buyer, "Zapisz",
# "Zachowaj jako wzór", "Wyjście" (the shut-down save of the three stores and the
# configuration); the program dies somewhere in there. After every kill:
#  - each file of the folder is byte for byte the version before the run or a version the
#    program had finished writing and was renaming into place (the fault shim keeps a copy of
#    every file at its rename); archived invoices of earlier runs are never touched;
#  - the next start removes every temporary file the kill left, opens the launcher, and every
#    data file and every archive file loads whole;
#  - the number that start hands out is above every number shown in an invoice window before;
#  - a backup made of the folder as the kill left it ("kalmeno --backup") restores into an empty
#    folder ("kalmeno --restore") with every file byte for byte as it was, but the lock file
#    and the temporaries of a killed save, which a backup leaves out.
#
# Modes:
#  step    the shim kills the program at the 1st, 2nd, ... call of a save (open, write,
#          fsync, close, rename), one run per call of the whole sequence: every point of every
#          save is hit, in the same order each time (no timing involved)
#  random  killed at a random moment of time within the save the run aims at (the number's
#          save, the invoice's, or the shut-down save, in turn), RUNS runs: the shim starts a
#          timer at that save's first call which sends SIGKILL after a random delay up to one
#          and a half times what that save took in a run with no kill
#
# Usage: KillCampaign.sh PROGRAM SAFETY_TOOL FAULT_SHIM MODE RUNS ENTRIES
# Runs on the X server of $DISPLAY; starts a window manager of its own.
set -euo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=Driver.sh
source "$here/Driver.sh"

program=$(realpath "$1")
tool=$(realpath "$2")
shim=$(realpath "$3")
mode=$4
runs=$5
entries=$6

work=$(mktemp -d /tmp/kalmeno-kill-XXXXXX)
wm=""
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL (run $run): $*"
    [ -f "$work/log" ] && tail -n 20 "$work/log"
    exit 1
}

start_wm "$work"

data="$work/data"
"$tool" make "$data" "$entries" >/dev/null
cd "$data"
year=$(date +%Y)

# A number from 0 to the one given, at random.
random_upto() { # most
    echo $(((RANDOM * 32768 + RANDOM) % ($1 + 1)))
}

# --- One run. ---
handed_max=0
kills=0
mid_save=0
left_temporaries=0
removed_temporaries=0
ended_before_kill=0
previous_leftovers=""
total_steps=""
new_versions=0
old_versions=0

# Starts the program (with the shim and the environment given), checks what the start must
# guarantee, and keeps the folder as it was before this run's saves.
start_and_check() {
    rm -rf "$work/keep" "$work/log" "$work/old"
    mkdir -p "$work/keep"
    env KALMENO_FAULT_LOG="$work/log" KALMENO_FAULT_KEEP="$work/keep" \
        KALMENO_FAULT_IGNORE=kalmeno.lock LD_PRELOAD="$shim" "$@" "$program" 2>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
    # The start removed what the last kill left and kept nothing as damaged.
    [ -z "$(temporaries)" ] || fail "temporaries after the start: $(temporaries)"
    [ -z "$(find .kalmeno -name '*.uszkodzony-*')" ] || fail "a file was found damaged"
    [ -z "$(titled Kalmeno)" ] || fail "the start showed an alert"
    removed_temporaries=$((removed_temporaries + $(printf '%s' "$previous_leftovers" | grep -c . || true)))
    local report
    report=$("$tool" check .) || fail "a file does not load whole: $report"
    next=$(echo "$report" | sed -n 's/^next //p')
    [ "$next" -gt "$handed_max" ] || fail "next number $next, but $handed_max was handed out"
    [ "$(echo "$report" | sed -n 's/^towary.dat loaded //p')" -ge "$entries" ] ||
        fail "the goods store lost entries"
    mkdir -p "$work/old"
    cp -a .kalmeno/. "$work/old/"
    rm -f "$work/old/kalmeno.lock"
}

# After the program is gone: each file is its old version or one the program renamed in.
check_after() {
    local file name
    # Lists in files, not in process substitutions: bash 5.2 was seen to wait for ever on
    # one of those after thousands of runs.
    find .kalmeno -type f | sort >"$work/files"
    while IFS= read -r file; do
        name=${file#.kalmeno/}
        [ "$name" = kalmeno.lock ] && continue
        if [[ "$name" =~ \.tmp[0-9a-f]{6}$ ]]; then
            continue
        fi
        if [ -f "$work/old/$name" ] && cmp -s "$file" "$work/old/$name"; then
            old_versions=$((old_versions + 1))
            continue
        fi
        [[ "$name" == archiwum/* && -f "$work/old/$name" ]] &&
            fail "$name, archived before this run, was changed"
        local matched=0 version
        for version in "$work/keep/${name##*/}".*; do
            if [ -f "$version" ] && cmp -s "$file" "$version"; then
                matched=1
                break
            fi
        done
        [ "$matched" = 1 ] || fail "$name is neither its old nor a new version"
        new_versions=$((new_versions + 1))
    done <"$work/files"
    (cd "$work/old" && find . -type f) >"$work/old-files"
    while IFS= read -r file; do
        [ -f ".kalmeno/$file" ] || fail "$file disappeared"
    done <"$work/old-files"
    previous_leftovers=$(temporaries)
    [ -n "$previous_leftovers" ] && left_temporaries=$((left_temporaries + 1))
    # A save under way: a temporary opened and not yet renamed into place.
    local opened renamed
    opened=$(grep -c ' open .*\.tmp' "$work/log" 2>/dev/null || true)
    renamed=$(grep -c ' rename ' "$work/log" 2>/dev/null || true)
    [ "${opened:-0}" -gt "${renamed:-0}" ] && mid_save=$((mid_save + 1))
    return 0
}

# The folder as the kill left it, backed up and restored elsewhere: the same files, byte for byte.
backups=0
backup_check() {
    rm -rf "$work/restored" "$work/copy.tar.gz"
    "$program" --backup "$work/copy.tar.gz" >/dev/null 2>"$work/backup-errors" ||
        fail "the backup after the kill failed: $(cat "$work/backup-errors")"
    "$program" --restore "$work/copy.tar.gz" "$work/restored" >/dev/null 2>"$work/backup-errors" ||
        fail "the backup did not restore: $(cat "$work/backup-errors")"
    # The note of the backup's date is written after the copy is made.
    diff -r -x kalmeno.lock -x kopia-zapasowa -x '*.tmp[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]' \
        .kalmeno "$work/restored/.kalmeno" >"$work/backup-diff" ||
        fail "the restored backup differs: $(head -n 5 "$work/backup-diff")"
    backups=$((backups + 1))
}

# The user's sequence, until the program is gone.
sequence() { # run
    local invoice
    click "$launcher" 70 10 || return 0
    invoice=$(await_window Faktura) || return 0
    # The number is on screen: it has been handed out.
    handed=$next
    [ "$handed" -gt "$handed_max" ] && handed_max=$handed
    focus "$invoice" || return 0
    click "$invoice" 460 111 || return 0
    xdotool type --delay 5 "Kupiec $1" 2>/dev/null || return 0
    xdotool key Return 2>/dev/null || return 0
    menu "$invoice" 17 43 || return 0 # "Plik" / "Zapisz"
    menu "$invoice" 101 27 || return 0 # "Opcje" / "Zachowaj jako wzór"
    settle "$invoice" || return 0
    [ -f ".kalmeno/archiwum/fvat_$(printf %05d "$handed")_$year.fvt" ] ||
        fail "invoice $handed was not saved"
    click "$launcher" 70 155 || return 0 # "Wyjście"
    while alive "$app"; do :; done
}

# From a shim log of a whole sequence: microseconds from the first open to the rename of the
# number's save, of the invoice's save, and of the shut-down save of the stores.
spans() { # log
    awk '
        function us(t) { split(t, p, "."); return p[1] * 1000000 + p[2] }
        $2 == "open" && $3 ~ /config\.dat\.tmp/ && !takeOpen { takeOpen = us($4) }
        $2 == "rename" && $3 ~ /config\.dat$/ && !takeDone { takeDone = us($4) }
        $2 == "open" && $3 ~ /archiwum/ && !invoiceOpen { invoiceOpen = us($4) }
        $2 == "rename" && $3 ~ /archiwum/ && !invoiceDone { invoiceDone = us($4) }
        $2 == "open" && $3 ~ /(towary|kontrahenci|kodypocztowe)\.dat\.tmp/ && !storeOpen { storeOpen = us($4) }
        $2 == "rename" && $3 ~ /(towary|kontrahenci|kodypocztowe)\.dat$/ { storeDone = us($4) }
        END { print takeDone - takeOpen, invoiceDone - invoiceOpen, storeDone - storeOpen }
    ' "$1"
}

kill_and_wait() {
    if alive "$app"; then
        kill -9 "$app"
        kills=$((kills + 1))
        wait "$app" 2>/dev/null || true
    else
        local status=0
        wait "$app" 2>/dev/null || status=$?
        if [ "$status" -eq 137 ]; then
            kills=$((kills + 1))
        else
            ended_before_kill=$((ended_before_kill + 1))
        fi
    fi
    app=""
}

run=0
if [ "$mode" = step ]; then
    # A run with no kill counts the calls of the whole sequence.
    start_and_check
    sequence 0
    kill_and_wait
    check_after
    ended_before_kill=0
    total_steps=$(wc -l <"$work/log")
    [ "$total_steps" -gt 0 ] || fail "no save was seen"
    runs=$total_steps
    for run in $(seq 1 "$runs"); do
        start_and_check KALMENO_FAULT_AT="$run" KALMENO_FAULT_ACTION=KILL
        sequence "$run"
        kill_and_wait
        check_after
        backup_check
    done
else
    # A run with no kill measures how long each save takes; the kills are aimed within that.
    start_and_check
    sequence 0
    kill_and_wait
    check_after
    ended_before_kill=0
    spans "$work/log" >"$work/spans"
    read -r take_us invoice_us shutdown_us <"$work/spans"
    echo "saves took: number ${take_us} us, invoice ${invoice_us} us, shut-down ${shutdown_us} us"
    # Each run aims at one save, in turn: a timer started at the save's first call kills the
    # program after a random time up to one and a half times what that save took.
    aims=('config.dat.tmp' 'archiwum/fvat_' 'towary.dat.tmp:kontrahenci.dat.tmp:kodypocztowe.dat.tmp')
    spans_us=("$take_us" "$invoice_us" "$shutdown_us")
    for run in $(seq 1 "$runs"); do
        aim=$((run % 3))
        start_and_check KALMENO_FAULT_TIMER_FROM="${aims[$aim]}" \
            KALMENO_FAULT_TIMER_US="$(random_upto $((spans_us[aim] * 3 / 2)))"
        sequence "$run"
        kill_and_wait
        check_after
        # A backup every tenth run: enough kills of every kind meet it.
        [ $((run % 10)) -eq 1 ] && backup_check
        [ $((run % 100)) -eq 0 ] && echo "run $run: $kills kills, $mid_save in the middle of a save"
    done
fi

# The last start after the last kill.
run=end
start_and_check
kill -9 "$app"
wait "$app" 2>/dev/null || true
app=""
invoices=$(find .kalmeno/archiwum -name 'fvat_*.fvt' | wc -l)
echo "mode $mode: $runs runs, $kills killed by SIGKILL ($mid_save in the middle of a save," \
    "$left_temporaries leaving temporaries, $removed_temporaries temporaries removed at the" \
    "next start), $ended_before_kill ended before the kill; stores of $entries entries;" \
    "files after the kills: $old_versions old, $new_versions new versions;" \
    "$invoices invoices archived, numbers handed out up to $handed_max, none twice;" \
    "$backups backups of the folder a kill left restored byte for byte" \
    "${total_steps:+; $total_steps calls of the sequence killed one by one}"

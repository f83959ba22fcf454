#!/usr/bin/env bash
# Every write path of the real program under failing I/O: the next invoice number (the
# configuration written when a form takes it), an invoice saved into the archive, the
# shut-down save of the three stores and the configuration, the PDF and the KSeF document of
# an invoice (kalmeno --pdf, kalmeno --ksef).
#  - A fault in each call in turn: the fault shim makes the 1st, 2nd, ... open, write, fsync,
#    close or rename of that save fail with EIO or ENOSPC.
#  - A full disk: the data folder on a small file system of its own, filled up. Where the
#    test may not mount, a file-size limit of 0 on the program instead: every write fails
#    (EFBIG) as it does on a full disk.
#  - A read-only folder: the data folder mounted read-only, or where the test may not mount,
#    made unwritable by its permissions. Root that may not mount cannot be kept from writing
#    anywhere: that case alone is then left out, and the run says so.
# Each time the old file stays byte for byte as it was and no temporary file is left; the
# window that saved shows an alert ("Błąd"), the commands end with an error; the program
# keeps running and saves once the fault is gone.
#
# Usage: IoFaultCampaign.sh PROGRAM SAFETY_TOOL FAULT_SHIM ENTRIES ERRORS
#   ERRORS  both: every call fails once with EIO and once with ENOSPC;
#           alternate: EIO and ENOSPC in turn, call by call
# Runs on the X server of $DISPLAY with a window manager of its own. KALMENO_IO_NO_MOUNT=1
# takes the way without mounts also where mounting works.
set -euo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=Driver.sh
source "$here/Driver.sh"

program=$(realpath "$1")
tool=$(realpath "$2")
shim=$(realpath "$3")
entries=$4
errors=$5

work=$(mktemp -d /tmp/kalmeno-io-XXXXXX)
app=""
wm=""
mounts=()
cleanup() {
    cd /
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    local mount
    for mount in "${mounts[@]}"; do umount -l "$mount" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

case=setup
fail() {
    echo "FAIL ($case): $*"
    [ -f "$work/log" ] && tail -n 8 "$work/log"
    exit 1
}

# Whether this machine lets the test mount a file system (root with the right to).
can_mount=0
no_mount="KALMENO_IO_NO_MOUNT=1"
if [ "${KALMENO_IO_NO_MOUNT:-0}" != 1 ]; then
    no_mount="mount refused"
    mkdir "$work/probe"
    if mount -t tmpfs -o size=64k tmpfs "$work/probe" 2>/dev/null; then
        mounts+=("$work/probe")
        if umount "$work/probe"; then
            can_mount=1
            unset 'mounts[-1]'
        fi
    fi
    rmdir "$work/probe" 2>/dev/null || true
fi
# Whether a folder without write permission keeps this user from writing into it (it does
# not keep root).
permissions_bind=0
mkdir "$work/probe"
chmod a-w "$work/probe"
(: >"$work/probe/file") 2>/dev/null || permissions_bind=1
chmod u+w "$work/probe"
rm -rf "$work/probe"
if [ "$can_mount" = 1 ]; then
    echo "file systems mounted: a full tmpfs, a read-only bind mount"
else
    echo "no mounts ($no_mount): a file-size limit of 0 for the full disk"
fi

start_wm "$work"
"$tool" make "$work/template" "$entries" >/dev/null
"$tool" invoice-make "$work/invoice.fvt" || fail "no invoice to print"

cases=0
faults=0
alerts=0

fresh() {
    cd "$work"
    rm -rf "$work/data" "$work/keep" "$work/log" "$work/old"
    cp -a "$work/template" "$work/data"
    mkdir -p "$work/keep"
    cd "$work/data"
}

# Starts the program with the shim and the given environment; $launcher is its launcher.
start() {
    env KALMENO_FAULT_LOG="$work/log" KALMENO_FAULT_KEEP="$work/keep" \
        KALMENO_FAULT_IGNORE=kalmeno.lock LD_PRELOAD="$shim" "$@" "$program" 2>>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
    [ -z "$(titled Błąd)" ] || fail "an alert at the start"
}

stop() {
    kill -9 "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}

# Waits for the program to end by itself; fails unless it ended well (an alert instead means
# a save failed).
await_end() {
    local status=0
    while alive "$app"; do
        [ -z "$(titled Błąd)" ] || fail "a save failed: its alert is up"
    done
    wait "$app" || status=$?
    app=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The alert of a failed save is up: counts it and answers it with the key.
told() { # key
    local alert
    alert=$(await_window Błąd) || fail "no alert; the program is gone"
    alerts=$((alerts + 1))
    answer "$alert" "$1" || fail "the alert could not be answered"
    await_no_window Błąd || fail "the program ended with the alert"
}

# The shim's error for the fault with this number, by the campaign's choice.
error_of() { # number pass
    if [ "$errors" = alternate ]; then
        [ $(($1 % 2)) -eq 1 ] && echo EIO || echo ENOSPC
    else
        [ "$2" -eq 1 ] && echo EIO || echo ENOSPC
    fi
}

passes() {
    [ "$errors" = alternate ] && echo 1 || echo "1 2"
}

no_temporaries() {
    [ -z "$(temporaries)" ] || fail "temporaries left: $(temporaries)"
}

# Types into the buyer's name field of an invoice window, replacing its text.
buyer() { # window name
    click "$1" 460 111 || fail "the invoice window is gone"
    xdotool key ctrl+a BackSpace 2>/dev/null
    xdotool type --delay 5 "$2" 2>/dev/null
    xdotool key Return 2>/dev/null
}

# "Wyjście" with an invoice whose last save failed asks about it first: "Nie zapisuj", by
# keyboard (Tab to the first button, Tab to the second, space).
not_saving() {
    local question
    question=$(await_window Kalmeno) || fail "no question about the invoice not saved"
    focus "$question" || fail "the question took no focus"
    xdotool key Tab Tab space 2>/dev/null
    await_no_window Kalmeno || fail "the program ended with the question"
}

# --- The next invoice number: a form takes it and writes the configuration at once. ---
number_case() { # at error
    fresh
    cp .kalmeno/config.dat "$work/config.old"
    start KALMENO_FAULT_PATHS=config.dat KALMENO_FAULT_AT="$1" KALMENO_FAULT_ACTION="$2"
    click "$launcher" 70 10
    await_window Faktura >/dev/null || fail "no invoice window"
    if [ "$1" -gt 0 ]; then
        told Return
        cmp -s .kalmeno/config.dat "$work/config.old" || fail "config.dat changed"
        no_temporaries
    fi
    # Still running: the next form opens and its number reaches the file.
    click "$launcher" 70 10
    until [ "$(titled Faktura | wc -l)" -eq 2 ]; do alive "$app" || fail "the program died"; done
    until ! cmp -s .kalmeno/config.dat "$work/config.old"; do
        alive "$app" || fail "the program died"
    done
    stop
}

# --- An invoice saved again into the archive, over its own earlier version. ---
invoice_case() { # at error
    fresh
    start KALMENO_FAULT_PATHS=archiwum/ KALMENO_FAULT_AT="$1" KALMENO_FAULT_ACTION="$2"
    click "$launcher" 70 10
    local invoice file
    invoice=$(await_window Faktura) || fail "no invoice window"
    focus "$invoice" || fail "the invoice window took no focus"
    buyer "$invoice" "Kupiec Pierwszy"
    menu "$invoice" 17 43 || fail "no Zapisz"
    settle "$invoice" || fail "the invoice window did not settle"
    file=$(find .kalmeno/archiwum -name 'fvat_*.fvt')
    [ -n "$file" ] || fail "the first save wrote nothing"
    cp "$file" "$work/invoice.old"
    buyer "$invoice" "Kupiec Drugi"
    menu "$invoice" 17 43 || fail "no Zapisz"
    if [ "$1" -gt 0 ]; then
        told Return
        cmp -s "$file" "$work/invoice.old" || fail "the archived invoice changed"
        no_temporaries
        # The invoice stayed in the window: saved again, it holds the new buyer.
        menu "$invoice" 17 43 || fail "no Zapisz"
    fi
    settle "$invoice" || fail "the invoice window did not settle"
    grep -q "Kupiec Drugi" "$file" || fail "the invoice was not saved once the fault was gone"
    stop
}

# --- The shut-down save: "Wyjście" writes the three stores and the configuration. ---
shutdown_case() { # at error key
    fresh
    cp -a .kalmeno "$work/old"
    start KALMENO_FAULT_PATHS=.kalmeno/ KALMENO_FAULT_AT="$1" KALMENO_FAULT_ACTION="$2"
    click "$launcher" 70 155
    if [ "$1" -gt 0 ]; then
        local alert faulted name version matched
        alert=$(await_window Błąd) || fail "no alert; the program is gone"
        faulted=$(sed -n "${1}p" "$work/log" | cut -d' ' -f3)
        faulted=${faulted%.tmp[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]}
        cmp -s "$faulted" "$work/old/${faulted#.kalmeno/}" || fail "$faulted changed"
        for name in towary.dat kontrahenci.dat kodypocztowe.dat config.dat; do
            cmp -s ".kalmeno/$name" "$work/old/$name" && continue
            matched=0
            for version in "$work/keep/$name".*; do
                [ -f "$version" ] && cmp -s ".kalmeno/$name" "$version" && matched=1
            done
            [ "$matched" = 1 ] || fail "$name is neither old nor new"
        done
        no_temporaries
        alerts=$((alerts + 1))
        answer "$alert" "$3" || fail "the alert could not be answered"
        if [ "$3" = Escape ]; then
            # "Wróć": the program keeps running, and "Wyjście" saves once the fault is gone.
            await_no_window Błąd || fail "the program ended on Wróć"
            [ -n "$(titled 'Kalmeno 0.6.1')" ] || fail "the launcher is gone"
            click "$launcher" 70 155
        fi
    fi
    await_end
    "$tool" check . >/dev/null || fail "a file does not load whole after the save"
}

# --- The PDF and the KSeF document of an invoice: the commands, over an older file. ---
command_case() { # option output at error
    cd "$work"
    rm -rf "$work/out" "$work/log"
    mkdir -p "$work/out"
    "$program" "$1" "$work/invoice.fvt" "$work/out/$2" || fail "$1 wrote nothing"
    printf 'an older file\n' >"$work/out/$2"
    local status=0
    env KALMENO_FAULT_LOG="$work/log" KALMENO_FAULT_PATHS="$work/out/" KALMENO_FAULT_AT="$3" \
        KALMENO_FAULT_ACTION="$4" LD_PRELOAD="$shim" \
        "$program" "$1" "$work/invoice.fvt" "$work/out/$2" 2>"$work/said" || status=$?
    if [ "$3" -gt 0 ]; then
        [ "$status" -ne 0 ] || fail "$1 ended well"
        [ -s "$work/said" ] || fail "$1 said nothing"
        [ "$(cat "$work/out/$2")" = "an older file" ] || fail "$1 changed the older file"
        [ "$(find "$work/out" -type f | wc -l)" -eq 1 ] || fail "$1 left $(ls "$work/out")"
    else
        [ "$status" -eq 0 ] || fail "$1 failed with no fault"
    fi
}

# The calls the last case made, counted by the shim.
calls() {
    wc -l <"$work/log"
}

run_cases() { # name first-call count case arguments-before-at...
    local name=$1 first=$2 count=$3 at pass error
    shift 3
    for pass in $(passes); do
        for at in $(seq "$first" $((first + count - 1))); do
            error=$(error_of "$at" "$pass")
            case="$name, call $at, $error"
            "$@" "$at" "$error"
            cases=$((cases + 1))
            faults=$((faults + 1))
        done
    done
}

case="number, no fault"
number_case 0 EIO
# Two forms take two numbers: the first one's calls are those of one save.
number_calls=$(($(calls) / 2))
run_cases number 1 "$number_calls" number_case

case="invoice, no fault"
invoice_case 0 EIO
# Two saves; the faults go into the second, over the first one's file.
invoice_calls=$(($(calls) / 2))
run_cases invoice $((invoice_calls + 1)) "$invoice_calls" invoice_case

case="shut-down, no fault"
shutdown_case 0 EIO Return
shutdown_calls=$(calls)
shutdown_escape() { shutdown_case "$1" "$2" Escape; }
shutdown_retry() { shutdown_case "$1" "$2" Return; }
run_cases "shut-down (Wróć)" 1 "$shutdown_calls" shutdown_escape
run_cases "shut-down (Spróbuj ponownie)" 1 "$shutdown_calls" shutdown_retry

case="pdf, no fault"
command_case --pdf faktura.pdf 0 EIO
pdf_calls=$(calls)
run_cases pdf 1 "$pdf_calls" command_case --pdf faktura.pdf
case="ksef, no fault"
command_case --ksef faktura.xml 0 EIO
ksef_calls=$(calls)
run_cases ksef 1 "$ksef_calls" command_case --ksef faktura.xml
echo "faults in each call: number $number_calls calls, invoice $invoice_calls," \
    "shut-down $shutdown_calls, pdf $pdf_calls, ksef $ksef_calls; $faults faults"

# --- A full disk: the data folder on a file system of its own, filled once the program runs;
# without mounts, the program's file-size limit lowered to 0 instead. The kernel signals a
# write over the limit with SIGXFSZ, which ends a process by default; ignored (which an exec
# keeps), the write fails with EFBIG as a write fails on a full disk.
case="full disk"
cd "$work"
mkdir -p "$work/full"
if [ "$can_mount" = 1 ]; then
    # Room for the data and, once the filler is gone, for the new files beside the old ones.
    size_kb=$((2 * $(du -sk "$work/template" | cut -f1) + 1024))
    mount -t tmpfs -o size=${size_kb}k tmpfs "$work/full"
    mounts+=("$work/full")
fi
cp -a "$work/template/." "$work/full/"
cd "$work/full"
"$program" --pdf "$work/invoice.fvt" "$work/full/faktura.pdf" || fail "no PDF"
cp "$work/full/faktura.pdf" "$work/pdf.old"
(
    trap '' XFSZ
    exec "$program"
) 2>>"$work/stderr" &
app=$!
launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
click "$launcher" 70 10
invoice=$(await_window Faktura) || fail "no invoice window"
focus "$invoice" || fail "no focus"
buyer "$invoice" "Kupiec Pierwszy"
menu "$invoice" 17 43 || fail "no Zapisz"
settle "$invoice" || fail "no settle"
file=$(find .kalmeno/archiwum -name 'fvat_*.fvt')
[ -n "$file" ] || fail "the first save wrote nothing"
rm -rf "$work/old"
cp -a .kalmeno "$work/old"
if [ "$can_mount" = 1 ]; then
    dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
    [ "$(df --output=avail -k "$work/full" | tail -n 1 | tr -d ' ')" -eq 0 ] ||
        fail "the disk is not full"
    left=2 # the PDF and the filler
else
    # The soft limit only: a user may raise it again up to the hard one, but not the hard one.
    fsize=$(prlimit --pid "$app" --fsize --output=SOFT,HARD --noheadings --raw | tr ' ' :)
    prlimit --pid "$app" --fsize=0: || fail "the program's file-size limit could not be set"
    [ "$(prlimit --pid "$app" --fsize --output=SOFT --noheadings --raw)" = 0 ] ||
        fail "the program's file-size limit is not 0"
    left=1 # the PDF
fi
buyer "$invoice" "Kupiec Drugi"
menu "$invoice" 17 43 || fail "no Zapisz"
told Return
cmp -s "$file" "$work/old/${file#.kalmeno/}" || fail "the archived invoice changed"
menu "$invoice" 17 27 || fail "no Nowa faktura" # a number taken: the configuration
told Return
click "$launcher" 70 155 # "Wyjście": first the invoice not saved, then the stores
not_saving
told Escape
for name in towary.dat kontrahenci.dat kodypocztowe.dat config.dat; do
    cmp -s ".kalmeno/$name" "$work/old/$name" || fail "$name changed on the full disk"
done
no_temporaries
# A command run on the full disk.
on_full_disk() { # command...
    if [ "$can_mount" = 1 ]; then
        "$@"
    else
        (
            ulimit -f 0
            trap '' XFSZ
            exec "$@"
        )
    fi
}
status=0
on_full_disk "$program" --pdf "$work/invoice.fvt" "$work/full/faktura.pdf" 2>/dev/null || status=$?
[ "$status" -ne 0 ] && cmp -s "$work/full/faktura.pdf" "$work/pdf.old" || fail "--pdf on the full disk"
status=0
on_full_disk "$program" --ksef "$work/invoice.fvt" "$work/full/faktura.xml" 2>/dev/null ||
    status=$?
[ "$status" -ne 0 ] && [ ! -e "$work/full/faktura.xml" ] || fail "--ksef on the full disk"
[ "$(find "$work/full" -maxdepth 1 -type f | wc -l)" -eq "$left" ] || fail "the commands left files"
alive "$app" || fail "the program died on the full disk"
if [ "$can_mount" = 1 ]; then
    rm -f "$work/full/filler"
else
    prlimit --pid "$app" --fsize="$fsize" || fail "the program's file-size limit could not be lifted"
fi
click "$launcher" 70 155
await_end
"$tool" check . >/dev/null || fail "a file does not load whole after the full disk"
grep -q "Kupiec Drugi" "$file" && fail "an invoice refused on the full disk appeared"
cases=$((cases + 1))
echo "full disk ($([ "$can_mount" = 1 ] && echo "a full tmpfs" || echo "a file-size limit of 0")):" \
    "the invoice, the number, the shut-down save and both commands refused, told, old files" \
    "kept; the program quit and saved once there was room"

# --- A read-only folder, with and without a lock file from an earlier run: mounted read-only,
# or without mounts, its write permissions taken away.
if [ "$can_mount" = 1 ]; then
    read_only=mount
elif [ "$permissions_bind" = 1 ]; then
    read_only=permissions
else
    read_only=""
    echo "read-only folder: NOT RUN: no file system may be mounted here ($no_mount) and" \
        "permissions do not keep this user ($(id -un)) from writing, so no folder is read-only"
fi
for lock in ${read_only:+with without}; do
    case="read-only folder, $lock lock file"
    cd "$work"
    rm -rf "$work/ro" "$work/old"
    cp -a "$work/template" "$work/ro"
    cp "$work/invoice.fvt" "$work/ro/.kalmeno/archiwum/fvat_00007_2026.fvt"
    [ "$lock" = with ] && : >"$work/ro/.kalmeno/kalmeno.lock"
    cp -a "$work/ro/.kalmeno" "$work/old"
    if [ "$read_only" = mount ]; then
        mount --bind "$work/ro/.kalmeno" "$work/ro/.kalmeno"
        mounts+=("$work/ro/.kalmeno")
        mount -o remount,bind,ro "$work/ro/.kalmeno"
    else
        chmod -R a-w "$work/ro/.kalmeno"
    fi
    cd "$work/ro"
    "$program" 2>>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
    [ -z "$(titled Kalmeno)" ] || fail "the start said another copy runs"
    click "$launcher" 70 10
    invoice=$(await_window Faktura) || fail "no invoice window"
    told Return # the number could not be written
    focus "$invoice" || fail "no focus"
    buyer "$invoice" "Kupiec"
    menu "$invoice" 17 43 || fail "no Zapisz"
    told Return
    click "$launcher" 70 155
    not_saving
    told Escape
    alive "$app" || fail "the program died in the read-only folder"
    diff -r "$work/old" .kalmeno >/dev/null || fail "the read-only folder changed"
    if [ "$read_only" = mount ]; then
        # Lazily: the program holds its lock on the read-only mount.
        umount -l "$work/ro/.kalmeno"
        unset 'mounts[-1]'
    else
        chmod -R u+w "$work/ro/.kalmeno"
    fi
    click "$launcher" 70 155
    await_end
    "$tool" check . >/dev/null || fail "a file does not load whole after the read-only folder"
    cases=$((cases + 1))
done
[ -n "$read_only" ] &&
    echo "read-only folder (by $read_only): started (with and without a lock file), the number," \
        "the invoice and the shut-down save told, nothing changed; saved once writable"
# --- Data files that are there but are no readable regular file: one the user may not read,
# a FIFO, a symbolic link, a device, by the name of each of the four files. The program
# starts (a FIFO does not hold it), names the file in its alert, takes no number while the
# configuration is one of them, never writes the file, says so at "Wyjście", and writes the
# others whole. The one the user may not read is run as another user (nobody) when the
# campaign runs as root, whom permissions do not keep from reading.
chmod 755 "$work"
special_case() { # kind file
    fresh
    local path=".kalmeno/$2" as=()
    case $1 in
    unreadable)
        chmod 000 "$path"
        if [ "$(id -u)" = 0 ]; then
            chown -R nobody "$work/data"
            as=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups env HOME="$work")
        fi
        ;;
    fifo) rm "$path" && mkfifo "$path" ;;
    link) mv "$path" "$work/linked" && ln -s "$work/linked" "$path" ;;
    device) rm "$path" && mknod "$path" c 1 3 ;;
    esac
    local before bytes=""
    before=$(stat -c '%F %a %i' "$path")
    [ "$1" = unreadable ] && bytes=$(sha1sum <"$path")
    [ "$1" = link ] && bytes=$(sha1sum <"$work/linked")
    "${as[@]}" "$program" 2>>"$work/stderr" &
    app=$!
    launcher=$(await_window 'Kalmeno 0.6.1') || fail "the program did not start"
    local alert
    alert=$(await_window Kalmeno) || fail "no alert at the start"
    answer "$alert" Return || fail "the alert could not be answered"
    await_no_window Kalmeno || fail "the program ended with the alert"
    if [ "$2" = config.dat ]; then
        click "$launcher" 70 10
        told Return # no number can be recorded
    fi
    click "$launcher" 70 155
    alert=$(await_window Kalmeno) || fail "\"Wyjście\" did not say the file was not written"
    alerts=$((alerts + 1))
    answer "$alert" Return || fail "the alert could not be answered"
    await_end
    [ "$(stat -c '%F %a %i' "$path")" = "$before" ] || fail "$path is now $(stat -c '%F %a' "$path")"
    [ "$1" = unreadable ] && { [ "$(sha1sum <"$path")" = "$bytes" ] || fail "$path was written"; }
    [ "$1" = link ] && { [ "$(sha1sum <"$work/linked")" = "$bytes" ] || fail "written through"; }
    local name report
    report=$("$tool" check . || true) # the special file itself does not load
    for name in towary.dat kontrahenci.dat kodypocztowe.dat config.dat; do
        [ "$name" = "$2" ] && continue
        grep -q "^$name loaded" <<<"$report" || fail "$name does not load whole after the run"
    done
    no_temporaries
    rm -f "$work/linked"
    cases=$((cases + 1))
}
for kind in unreadable fifo link device; do
    for name in towary.dat kontrahenci.dat kodypocztowe.dat config.dat; do
        case="$name as $kind"
        special_case "$kind" "$name"
    done
done
echo "data files that cannot be read (no permission$([ "$(id -u)" = 0 ] && echo ", as nobody"), a FIFO," \
    "a symbolic link, a device, for each of the four files): told at start and at the quit," \
    "never written, the others saved whole"
echo "$cases cases, $faults injected faults, $alerts alerts answered"

#!/usr/bin/env bash
# The program's command line with no display: --help and --version, an unknown option (no
# window, no data folder), and the exports' targets: never the invoice they read nor a file of
# the data folder (by identity, however spelt), and never anything but a regular file (a
# device, a FIFO, a symbolic link, a directory stay what they are). Each refusal says what is
# in the way and ends with a status other than 0.
# Usage: CommandLineE2E.sh PATH_TO_KALMENO PATH_TO_SAFETY_TOOL
set -euo pipefail

program=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d /tmp/kalmeno-cli-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY XAUTHORITY

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs the program; its status in $status, its output in $work/out and $work/err.
run() {
    status=0
    "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
}

# --- Usage and version. ---
run --help
[ "$status" -eq 0 ] || fail "--help ended with $status"
for word in Użycie --pdf --ksef --help --version; do
    grep -q -- "$word" "$work/out" || fail "--help does not name $word"
done
[ ! -s "$work/err" ] || fail "--help wrote to the error output"
run --version
[ "$status" -eq 0 ] || fail "--version ended with $status"
grep -q '^Kalmeno 0\.6\.1$' "$work/out" || fail "--version said: $(cat "$work/out")"
grep -q '^Wersja [0-9.]*, [0-9]*$' "$work/out" || fail "--version said: $(cat "$work/out")"
for wrong in --zla-opcja -x plik.fvt; do
    run "$wrong"
    [ "$status" -eq 2 ] || fail "$wrong ended with $status, not 2"
    grep -q "nieznana opcja „$wrong”" "$work/err" || fail "$wrong: $(head -n 1 "$work/err")"
    grep -q Użycie "$work/err" || fail "$wrong printed no usage"
    [ ! -e .kalmeno ] || fail "$wrong made .kalmeno"
done
echo "--help, --version: status 0; an unknown option: usage, status 2, no .kalmeno"

# --- The exports never replace their input or a file of the data folder. ---
"$tool" invoice-make faktura.fvt
cp faktura.fvt original.fvt
mkdir -p .kalmeno/archiwum podkatalog
cp faktura.fvt .kalmeno/archiwum/fvat_00001_2026.fvt
printf 'konfiguracja' >.kalmeno/config.dat
ln faktura.fvt twarde.fvt
ln -s faktura.fvt miekkie.fvt
ln -s .kalmeno dane
for option in --pdf --ksef; do
    for spelling in faktura.fvt ./faktura.fvt podkatalog/../faktura.fvt "$work/faktura.fvt" \
        twarde.fvt miekkie.fvt; do
        run "$option" faktura.fvt "$spelling"
        [ "$status" -ne 0 ] || fail "$option over its input as $spelling ended well"
        grep -q "ten sam plik co faktura" "$work/err" || fail "$option $spelling: $(cat "$work/err")"
        cmp -s faktura.fvt original.fvt || fail "$option replaced its input ($spelling)"
    done
    for target in .kalmeno/config.dat .kalmeno/archiwum/fvat_00001_2026.fvt \
        .kalmeno/nowy.out dane/archiwum/nowy.out "$work/.kalmeno/../.kalmeno/x.out"; do
        before=$(find .kalmeno -type f -exec sha1sum {} \; | sort)
        run "$option" faktura.fvt "$target"
        [ "$status" -ne 0 ] || fail "$option into the data folder ($target) ended well"
        grep -q "katalogu danych programu" "$work/err" || fail "$option $target: $(cat "$work/err")"
        [ "$(find .kalmeno -type f -exec sha1sum {} \; | sort)" = "$before" ] ||
            fail "$option changed the data folder ($target)"
    done
    run "$option" .kalmeno/archiwum/fvat_00001_2026.fvt "wynik-$option"
    [ "$status" -eq 0 ] || fail "$option of an archived invoice to a file elsewhere: $(cat "$work/err")"
done
echo "exports over their input (6 spellings) and into .kalmeno (5 paths): refused, nothing changed"

# --- Only regular files are replaced. ---
mknod urzadzenie c 1 3
mkfifo potok
mkdir katalog
printf 'cel' >cel.txt
ln -s cel.txt dowiazanie
kind() { stat -c %F "$1"; }
for option in --pdf --ksef; do
    for target in urzadzenie potok katalog dowiazanie; do
        was=$(kind "$target")
        run "$option" faktura.fvt "$target"
        [ "$status" -ne 0 ] || fail "$option to $target ended well"
        case $target in
        urzadzenie) words="to jest urządzenie" ;;
        potok) words="to jest potok (FIFO)" ;;
        katalog) words="to jest katalog" ;;
        dowiazanie) words="to jest dowiązanie symboliczne" ;;
        esac
        grep -qF "$words" "$work/err" || fail "$option to $target said: $(cat "$work/err")"
        [ "$(kind "$target")" = "$was" ] || fail "$option made $target a $(kind "$target")"
    done
    [ "$(cat cel.txt)" = cel ] || fail "$option wrote through the link"
done
[ -z "$(find . -name '*.tmp??????')" ] || fail "temporaries left: $(find . -name '*.tmp??????')"
echo "exports to a device, a FIFO, a directory, a link: refused, told what it is, left as they were"

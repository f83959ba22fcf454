#!/usr/bin/env bash
# kalmeno --backup and --restore as a user runs them, with no display: refused while the
# program holds the data folder, made once it is free, restored into a new folder byte for
# byte; bad input says why, exits non-zero and writes nothing.
# Usage: KopiaCommand.sh KALMENO
set -euo pipefail
kalmeno=$1
work=$(mktemp -d /tmp/kalmeno-kopia.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p firma/.kalmeno/archiwum
for i in $(seq 1 50); do
    head -c 2000 /dev/urandom >"firma/.kalmeno/archiwum/fvat_$(printf %05d "$i")_2026.fvt"
done
echo konfiguracja >firma/.kalmeno/config.dat
cd firma

expect_refusal() { # what-it-says command...
    local says=$1
    shift
    set +e
    "$@" >out.txt 2>err.txt
    local code=$?
    set -e
    [ "$code" -ne 0 ] || { echo "exit 0 for: $*"; exit 1; }
    grep -q "$says" err.txt || { echo "no '$says' for: $*"; cat err.txt; exit 1; }
}

# The program holds the folder (its lock): no copy is made while it may write.
exec 9>.kalmeno/kalmeno.lock
flock -n 9
expect_refusal 'już uruchomione' "$kalmeno" --backup ../kopia.tar.gz
[ ! -e ../kopia.tar.gz ]
exec 9>&-

"$kalmeno" --backup ../kopia.tar.gz >said.txt
grep -q '51 plików' said.txt
# Listed by tar into a file first: grep -q ending early would cut tar off (SIGPIPE).
tar -tzf ../kopia.tar.gz >listed.txt
grep -q '^.kalmeno/archiwum/fvat_00050_2026.fvt$' listed.txt
[ -s .kalmeno/kopia-zapasowa ]

"$kalmeno" --restore ../kopia.tar.gz ../nowa >said.txt
grep -q 'Przywrócono' said.txt
diff -r -x kalmeno.lock -x kopia-zapasowa .kalmeno ../nowa/.kalmeno

expect_refusal 'istniejące dane' "$kalmeno" --restore ../kopia.tar.gz ../nowa
head -c 3000 ../kopia.tar.gz >../cut.tar.gz
expect_refusal 'uszkodzona albo niepełna' "$kalmeno" --restore ../cut.tar.gz ../z-ucietej
[ ! -e ../z-ucietej/.kalmeno ]
expect_refusal 'nie jest kopią zapasową Kalmeno' "$kalmeno" --restore .kalmeno/config.dat ../z-obcej
[ ! -e ../z-obcej/.kalmeno ]
expect_refusal 'w katalogu danych' "$kalmeno" --backup .kalmeno/archiwum/kopia.tar.gz
[ ! -e .kalmeno/archiwum/kopia.tar.gz ]
expect_refusal 'użycie' "$kalmeno" --restore ../kopia.tar.gz
cd "$work" && mkdir pusty && cd pusty
expect_refusal 'nie ma danych programu' "$kalmeno" --backup ../x.tar.gz
[ ! -e .kalmeno ]
echo "KopiaCommand: all checks passed"

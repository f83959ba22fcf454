#!/usr/bin/env bash
# A CUPS scheduler of the test's own, in a directory of its own, reached through a local
# socket only, with one raw queue that writes every job it takes into a file:
#   cups-scheduler.sh start DIR   starts it (DIR must exist and be empty); prints the socket
#   cups-scheduler.sh stop DIR    stops it, waits until it has gone, and removes nothing
# Point programs at it with CUPS_SERVER=DIR/cups.sock. The queue "Kalmeno-Test" is the
# default destination; each job's document lands in DIR/out/job-N.pdf.
set -euo pipefail
command=${1:?start or stop}
dir=${2:?directory}

if [ "$command" = stop ]; then
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        if kill "$pid" 2>/dev/null; then
            tail --pid="$pid" -f /dev/null
        fi
        rm -f "$dir/cupsd.pid"
    fi
    exit 0
fi

mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,out,bin/backend}
# Filters and backends run as lp: they must reach the directory and write the output.
chmod 0755 "$dir" "$dir"/etc "$dir"/log "$dir"/bin "$dir"/bin/backend
chmod 1777 "$dir/out" "$dir/spool/tmp"

# The scheduler's programs are the system's, but for one backend of its own: it keeps each
# job's document as it arrived, DIR/out/job-N.pdf, so a test can compare the bytes, and its
# title and copies in DIR/out/job-N.txt; the document is renamed into place last.
for part in cgi-bin daemon driver filter monitor notifier; do
    [ -e "/usr/lib/cups/$part" ] && ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
done
cat >"$dir/bin/backend/kalmenotest" <<'BACKEND'
#!/bin/sh
# Device discovery: none to offer.
[ $# -eq 0 ] && exit 0
out="${DEVICE_URI#kalmenotest:}"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$out/job-$1.part" &&
    printf '%s\n%s\n' "$3" "$4" >"$out/job-$1.txt" &&
    mv "$out/job-$1.part" "$out/job-$1.pdf"
BACKEND
chmod 0755 "$dir/bin/backend/kalmenotest"

cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin $dir/bin
DataDir /usr/share/cups
Printcap $dir/state/printcap
CONF

# Without -f the scheduler's first process returns only once the scheduler is ready.
cupsd -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 || {
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    echo "cupsd did not start" >&2
    exit 1
}
# Its process is the one started with this directory's configuration.
pids=$(grep -alF -- "$dir/etc/cupsd.conf" /proc/[0-9]*/cmdline 2>/dev/null | cut -d/ -f3 || true)
for pid in $pids; do
    program=$({ tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | head -n 1 || true)
    case "$program" in
    cupsd | */cupsd) echo "$pid" >"$dir/cupsd.pid" ;;
    esac
done
[ -s "$dir/cupsd.pid" ] || { echo "cupsd is not running" >&2; exit 1; }

export CUPS_SERVER="$dir/cups.sock"
lpadmin -p Kalmeno-Test -E -v "kalmenotest:$dir/out" -D "Drukarka testowa" 2>/dev/null
lpadmin -d Kalmeno-Test
echo "$dir/cups.sock"

#!/usr/bin/env bash
# A KSeF 2.0 server of the tests' own, on 127.0.0.1 over TLS, in a folder of its own:
#   ksef-server.sh start DIR [--nip NIP] [--other-nip NIP]
#                                  starts it (DIR: new, empty or an earlier run's, whose
#                                  server is stopped and files removed); prints the path
#                                  of its info file, DIR/server.json (also DIR/server.env),
#                                  once it listens
#   ksef-server.sh stop DIR        stops it and waits until it has gone; removes nothing
#   ksef-server.sh control DIR METHOD PATH [JSON]
#                                  one call of its control interface (see README.md)
# The FA(3) schema set is KALMENO_KSEF_SCHEMA_DIR (default: the copy kept with the tests).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=${KALMENO_PYTHON:-/usr/bin/python3}
command=${1:?start, stop or control}
dir=$(realpath -m "${2:?directory}")
shift 2

# The process's state letter; "" once it has gone. An ended process the system has not
# reaped yet (a zombie, Z) has gone as far as the tests are concerned.
state() {
    sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1 || true
}

stop() {
    if [ -f "$dir/server.pid" ]; then
        pid=$(cat "$dir/server.pid")
        # Only the server of this folder, not whatever process took its number since.
        if grep -qaF -- "$dir" "/proc/$pid/cmdline" 2>/dev/null && kill "$pid" 2>/dev/null; then
            while s=$(state "$pid") && [ -n "$s" ] && [ "$s" != Z ]; do
                sleep 0.05
            done
        fi
        rm -f "$dir/server.pid"
    fi
}

case "$command" in
stop)
    stop
    ;;
start)
    stop
    mkdir -p "$dir"
    # The folder is the server's own: what an earlier run left there goes; a folder that holds
    # anything else is refused, never emptied.
    if [ -n "$(ls -A "$dir")" ]; then
        if [ ! -e "$dir/server.log" ] && [ ! -e "$dir/server.json" ]; then
            echo "ksef-server.sh: $dir is not empty and holds no KSeF test server" >&2
            exit 1
        fi
        find "$dir" -mindepth 1 -delete
    fi
    schema_dir=${KALMENO_KSEF_SCHEMA_DIR:-$here/../fixtures/ksef}
    cd "$here"
    exec "$python" -m ksefserver serve "$dir" --daemon --schema-dir "$schema_dir" "$@"
    ;;
control)
    cd "$here"
    exec "$python" -m ksefserver control "$dir" "$@"
    ;;
*)
    echo "usage: ksef-server.sh start|stop|control DIR ..." >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs a command on an X server of its own, so that GUI tests running side by side cannot take
# the keyboard focus from one another. The server picks a free display itself (-displayfd)
# and reports it once it accepts connections. Listing the tests needs no server.
# Usage: OwnDisplay.sh COMMAND [ARGS...]
set -euo pipefail
for arg in "$@"; do
    [ "$arg" = --gtest_list_tests ] && exec "$@"
done

dir=$(mktemp -d /tmp/kalmeno-x-XXXXXX)
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
if ! read -r number <"$dir/display"; then
    echo "the X server did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
"$@"

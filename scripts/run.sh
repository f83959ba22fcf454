#!/usr/bin/env bash
# Installs what is missing, builds Kalmeno and starts it in the current directory.
# The program keeps its data in ./.kalmeno of the directory it is started from.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=packages.sh
source "$src/scripts/packages.sh"

kalmeno_install "${KALMENO_BUILD_PACKAGES[@]}"

build="$src/build/release"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALMENO_TESTS=OFF \
    -DKALMENO_BENCH=OFF >/dev/null
cmake --build "$build" --target kalmeno -j "$(nproc)"

exec "$build/core/kalmeno"

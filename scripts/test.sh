#!/usr/bin/env bash
# Installs what is missing, builds Kalmeno twice (a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build) and runs the whole test suite in both. Before that, the
# window threads' tests run in a ThreadSanitizer build.
# Starts a virtual X server when there is no display.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=packages.sh
source "$src/scripts/packages.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${KALMENO_UNDER_XVFB:-}" ]; then
    kalmeno_install "${KALMENO_BUILD_PACKAGES[@]}" "${KALMENO_TEST_PACKAGES[@]}"
    export KALMENO_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "${BASH_SOURCE[0]}" "$@"
fi
kalmeno_install "${KALMENO_BUILD_PACKAGES[@]}" "${KALMENO_TEST_PACKAGES[@]}"

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$src/tests/lsan.supp:print_suppressions=0"

status=0

# Window threads, the toolkit thread and messages between windows, under ThreadSanitizer.
export TSAN_OPTIONS="halt_on_error=1"
tsan_tests=(PlatformStressTest PlatformWindowTest PlatformApplicationQuitTest PlatformTextControlTest
    PlatformFocusTest PlatformScrollViewTest PlatformModalTest PlatformModalStartupTest PlatformMenuTest
    PlatformToolkitWakeTest ArchiwumSearchTest ArchiwumDlgTest LoadTest LoadArenaTest DataBaseTest FakturaCloseTest)
echo "=== thread build ==="
cmake -S "$src" -B "$src/build/thread" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALMENO_WERROR=ON \
    -DKALMENO_TSAN=ON -DKALMENO_BENCH=OFF >/dev/null
cmake --build "$src/build/thread" -j "$jobs" --target "${tsan_tests[@]}"
echo "=== thread tests ==="
ctest --test-dir "$src/build/thread" --output-on-failure -j "$jobs" \
    -R '^(StressTest|WindowTest|ApplicationQuitTest|TextControlTest|FocusTest|ScrollViewTest|ScrollBarTest|ModalTest|ModalStartupTest|MenuTest|ToolkitWakeTest|ArchiwumSearchTest|ArchiwumDlgTest|LoadTest|LoadArena|DataBase|FakturaCloseTest)\.' || status=1

run_suite() {
    local name=$1
    shift
    local build="$src/build/$name"
    echo "=== $name build ==="
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALMENO_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
    echo "=== $name tests ==="
    ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
}

run_suite normal
run_suite sanitize -DKALMENO_SANITIZE=ON -DKALMENO_BENCH=OFF
exit $status

#!/usr/bin/env bash
# Runs one platform's tests many times, each from a fresh state, with the machine under CPU load,
# and counts the runs that failed: the hunt for a test that fails now and then.
#   scripts/repeat.sh PLATFORM RUNS [--keep-prefix]
#     linux        the Linux suite (ctest --preset linux)
#     windows      the Windows tests under Wine, the figure tests and the program; a new Wine
#                  prefix each run, unless --keep-prefix keeps the one the first run made
#     web          the figure tests under Node.js, then the page in Chromium, Firefox and WebKitGTK
#     linux-ARCH   the cross script for another Debian architecture that it builds on this machine
#                  (linux-i386, linux-arm64, ...): its suite, screenshot and package
# The platform is built once first (its test script's --build-only); each run is a whole run from
# a fresh state, which ctest --repeat does not give, beside stress-ng, stopped by its process id
# however the script ends. Failed runs' logs go to build-repeat/; ends with "runs: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 linux|windows|web|linux-ARCH RUNS [--keep-prefix]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
platform=$1 runs=$2 keep_prefix=false
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[ "${3:-}" = "" ] || [ "$3" = --keep-prefix ] || usage
[ "${3:-}" = --keep-prefix ] && keep_prefix=true
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Builds the platform with its own test script, which stops once all is built.
build() {
    case "$platform" in
        linux) scripts/test.sh --build-only ;;
        windows) scripts/test-windows.sh --build-only ;;
        web) scripts/test-web.sh --build-only ;;
        linux-*) scripts/test-linux-cross.sh "${platform#linux-}" --build-only ;;
        *) usage ;;
    esac
}

# The Windows tests' prefix, where the Windows build's tests keep it, and Wine for it.
prefix=$PWD/build-windows/wine
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# Ends every Wine process of that prefix and waits until they are gone ("stop"), or then also
# removes the prefix ("remove").
wine_server() {
    WINEPREFIX=$prefix sh tests/windows/wine_server.sh "$1" "$wine" "$wineserver"
}

# Makes the state run number $1 starts from: for Windows, no Wine process and, unless the prefix
# is kept, no prefix, as on a new machine.
fresh_state() {
    if [ "$platform" = windows ]; then
        if [ "$keep_prefix" = false ] || [ "$1" -eq 1 ]; then
            wine_server remove
        else
            wine_server stop
        fi
    fi
}

# One run of the platform's tests.
run_tests() {
    case "$platform" in
        linux) ctest --preset linux ;;
        windows) ctest --preset windows && ctest --preset windows-on-wine ;;
        web) ctest --preset web && ctest --preset web-in-browsers ;;
        linux-*) scripts/test-linux-cross.sh "${platform#linux-}" ;;
    esac
}

build
scripts/deps.sh --load

logs=$PWD/build-repeat
mkdir -p "$logs"
stress-ng --cpu "$(nproc)" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT

passed=0 failed=0
for run in $(seq "$runs"); do
    fresh_state "$run"
    log=$logs/$platform-$run.log
    start=$SECONDS
    if run_tests >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "run $run of $runs: passed in $((SECONDS - start)) s ($(grep -h 'tests passed' "$log" | paste -sd ';'))"
        rm -f "$log"
    else
        failed=$((failed + 1))
        echo "run $run of $runs: FAILED in $((SECONDS - start)) s; its log: $log"
        grep -E '^\s*[0-9]+ - |\(Failed\)|\(Timeout\)|\(Subprocess|Not Run' "$log" | sed 's/^/    /' || true
    fi
done
if [ "$platform" = windows ]; then wine_server stop; fi
echo "== $platform, $runs runs from a fresh state under load"
echo "runs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

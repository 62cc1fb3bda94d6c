#!/usr/bin/env bash
# The run command asks for nothing beyond the program's packages: on a machine that has GoogleTest
# but not the rest of what the tests need, scripts/run.sh still configures, builds and draws. Runs
# it, without a display, in a copy of the source tree whose first configure cannot find OpenSSL
# or Google Benchmark, beside a pkg-config that knows no MPFR and an ImageMagick that fails, and
# compares its screenshot with the golden picture.
#   tests/scripts/run_command_test.sh SAMEPNG
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
samepng=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree" "$work/hidden" "$work/tree/build"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -C "$work/tree" -xf -
printf '%s\n' CMAKE_DISABLE_FIND_PACKAGE_OpenSSL:BOOL=ON CMAKE_DISABLE_FIND_PACKAGE_benchmark:BOOL=ON \
    >"$work/tree/build/CMakeCache.txt"
printf '#!/bin/sh\ncase " $* " in *mpfr*) exit 1 ;; esac\nexec %q "$@"\n' "$(command -v pkg-config || echo false)" \
    >"$work/hidden/pkg-config"
printf '#!/bin/sh\necho "ImageMagick is hidden here" >&2\nexit 1\n' | tee "$work/hidden/convert" >"$work/hidden/magick"
chmod +x "$work/hidden/"*

if ! (cd "$work/tree" && env -u DISPLAY PATH="$work/hidden:$PATH" scripts/run.sh) >"$work/run.log" 2>&1; then
    echo "FAILED: scripts/run.sh failed without the tests' packages:" >&2
    tail -n 20 "$work/run.log" >&2
    exit 1
fi
"$samepng" "$work/tree/build/rosette.png" "$source/tests/golden/rosette.png"
echo "scripts/run.sh built and drew the golden picture without OpenSSL, MPFR, Google Benchmark or ImageMagick"

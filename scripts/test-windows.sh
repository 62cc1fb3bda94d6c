#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and tests it under Wine: the figure tests
# built for Windows, vertex digest included, then the real rosette.exe on a virtual X server,
# watched through Xlib and compared with the Linux build's pictures. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh

echo "== the Windows tests, under Wine"
ctest --preset windows --no-tests=error --parallel 2

echo "== rosette.exe under Wine, against the Linux build"
cmake --preset windows-on-wine -DROSETTE_WERROR=ON >/dev/null
cmake --build --preset windows-on-wine --parallel
ctest --preset windows-on-wine --no-tests=error

#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and tests it under Wine: the figure tests
# built for Windows, vertex digest included, then the real rosette.exe on a virtual X server,
# watched through Xlib and compared with the Linux build's pictures. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

# With --build-only, it stops once everything is built (scripts/repeat.sh builds so).
. scripts/common.sh
read_optional_flag --build-only "$@"
build_only=$flag_given

scripts/build-windows.sh
if [ "$build_only" = true ]; then
    cmake --preset windows-on-wine >/dev/null
    cmake --build --preset windows-on-wine
    exit 0
fi
ctest --preset windows
cmake --workflow --preset windows-on-wine

#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and tests it under Wine: the figure tests
# built for Windows, vertex digest included, then the real rosette.exe on a virtual X server,
# watched through Xlib and compared with the Linux build's pictures. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh
ctest --preset windows
cmake --workflow --preset windows-on-wine

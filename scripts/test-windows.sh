#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and tests it under Wine: the figure tests
# built for Windows, vertex digest included, then the real rosette.exe on a virtual X server,
# watched through Xlib and compared with the Linux build's pictures. Ends with CTest's summary.
#   scripts/test-windows.sh [--build-only]    (--build-only: stop once everything is built)
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/common.sh
test_platform scripts/build-windows.sh windows windows-on-wine "$@"

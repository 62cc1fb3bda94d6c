#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and tests it: the figure tests under Node.js, vertex
# digest included, then the page in headless Chromium, served from 127.0.0.1, against the
# desktop program's pictures. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh
ctest --preset web
cmake --workflow --preset web-in-chromium

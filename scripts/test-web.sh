#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and tests it: the figure tests under Node.js, vertex
# digest included, then the page in headless Chromium, served from 127.0.0.1, against the
# desktop program's pictures. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-web.sh

echo "== the figure tests, built with Emscripten, under Node.js"
ctest --preset web --no-tests=error --parallel 2

echo "== the page in headless Chromium, against the desktop program"
cmake --preset web-in-chromium -DROSETTE_WERROR=ON >/dev/null
cmake --build --preset web-in-chromium --parallel
ctest --preset web-in-chromium --no-tests=error

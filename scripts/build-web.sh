#!/usr/bin/env bash
# Builds the program as a web page with Emscripten, into build-web/: rosette.html, one file that
# holds the program's JavaScript and WebAssembly, from the same sources, with the platform layer in
# platform/web, and its gzip copy and icon beside it. The figure tests are built too, to run under
# Node.js; run all the web tests with scripts/test-web.sh. Installs only what is missing. Open
# build-web/rosette.html in a browser, or serve it with any static server, for example:
#   emrun --no_browser --hostname 127.0.0.1 --port 8000 build-web/rosette.html
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --web

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset web
echo "Built build-web/rosette.html: open it in a browser, or serve build-web/"

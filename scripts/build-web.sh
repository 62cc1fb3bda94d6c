#!/usr/bin/env bash
# Builds the program as a web page with Emscripten, into build-web/: rosette.html, rosette.js and
# rosette.wasm, from the same sources, with the platform layer in platform/web. The figure tests
# are built too, to run under Node.js; run all the web tests with scripts/test-web.sh.
# Installs only what is missing. Serve the page with:
#   emrun --no_browser --hostname 127.0.0.1 --port 8000 build-web/rosette.html
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --web

# Debian's emcc finds its JavaScript modules there also when Node.js is not Debian's own. Its
# emcmake would run the tests with a Node.js option that Node.js 20 refuses, and Node.js 18 and
# later would fetch the tests' .wasm as if on the web.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake --preset web -DROSETTE_WERROR=ON \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build --preset web --parallel
echo "Built build-web/rosette.html, rosette.js and rosette.wasm"

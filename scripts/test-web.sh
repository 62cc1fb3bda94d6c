#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and tests it: the figure tests under Node.js, vertex
# digest included, then the page, served from 127.0.0.1, in headless Chromium, in Firefox ESR and
# in WebKitGTK (both in windows on a virtual X server of the test's own), against the desktop
# program's pictures at every size and device pixel ratio, on two phone screens, without WebGL
# and without JavaScript; Lighthouse's audits; and the page's weight. Installs what is missing;
# npm installs puppeteer-core, selenium-webdriver, Lighthouse and Closure Compiler, at pinned
# versions, into the build folders. Ends with CTest's summary.
#   scripts/test-web.sh [--build-only]        (--build-only: stop once everything is built)
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/common.sh
test_platform scripts/build-web.sh web web-in-browsers "$@"

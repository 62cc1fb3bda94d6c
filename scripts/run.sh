#!/usr/bin/env bash
# Builds the program and runs it. Arguments go to the program (and so to GLUT).
# Without a display, the window is drawn on a virtual X server instead and saved as a PNG file.
set -euo pipefail
cd "$(dirname "$0")/.."

headless=()
[ -z "${DISPLAY:-}" ] && headless=(--headless)
scripts/deps.sh "${headless[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset linux >/dev/null
cmake --build --preset program

if [ -n "${DISPLAY:-}" ]; then
    exec build/rosette "$@"
fi

echo "No display (DISPLAY is not set): drawing the window on a virtual X server instead."
screenshot="$PWD/build/rosette.png"
build/tools/screenshot/rosette-screenshot "$screenshot" build/rosette "$@"
echo "Saved a screenshot of the window: $screenshot"

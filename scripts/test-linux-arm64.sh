#!/usr/bin/env bash
# Cross-builds the program and its tests for Debian arm64 (build-linux-arm64/) and tests them on this
# machine under QEMU, after checking that deps.sh, on a machine with libraries of both
# architectures, finds everything present (tests/scripts/deps_test.sh): every test of the native
# suite but two, the vertex digest among them; a
# screenshot of the arm64 rosette, which must equal docs/rosette.png pixel for pixel; and the arm64
# Debian package, which must be labelled arm64 (lintian's check of it runs with the suite).
# Installs what is missing (scripts/deps.sh --arm64 says what that can upgrade first) and, where
# the kernel has no handler for arm64 programs, enables the one Debian's qemu-user-static ships,
# through binfmt-support's update-binfmts, since the tests start the arm64 programs by path.
# Left out under emulation, where they run tens of times slower:
#   the soak, 2,000 repaints: about 17 minutes under QEMU against 45 s natively;
#   the benchmark, whose timings would measure the emulator, not the program.
# On an arm64 machine itself, scripts/test.sh runs both.
set -euo pipefail
cd "$(dirname "$0")/.."

# With --build-only, it stops once everything is built (scripts/repeat.sh builds so).
. scripts/common.sh
read_optional_flag --build-only "$@"
build_only=$flag_given

scripts/deps.sh --arm64
enable_qemu_handler qemu-aarch64

# With both architectures' libraries installed, the package checks must find everything present:
# apt-get, shadowed here by a stand-in that notes any call, must not be run at all.
echo "== deps.sh on this machine, with amd64 and arm64 libraries: nothing to install or refresh"
tests/scripts/deps_test.sh "" --headless --arm64

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [ "$build_only" = true ]; then
    cmake --preset linux-arm64 >/dev/null
    cmake --build --preset linux-arm64
    exit 0
fi
cmake --workflow --preset linux-arm64

echo "== the arm64 rosette's picture against docs/rosette.png"
build-linux-arm64/tools/screenshot/rosette-screenshot build-linux-arm64/rosette.png build-linux-arm64/rosette
build-linux-arm64/tools/screenshot/rosette-samepng build-linux-arm64/rosette.png docs/rosette.png

echo "== the arm64 package"
(cd build-linux-arm64 && cpack -G DEB >/dev/null)
deb=$(ls build-linux-arm64/rosette_*.deb)
architecture=$(dpkg-deb -f "$deb" Architecture)
if [ "$architecture" != arm64 ]; then
    echo "FAILED: $deb is labelled $architecture, not arm64" >&2
    exit 1
fi
echo "$deb is labelled arm64"

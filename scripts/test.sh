#!/usr/bin/env bash
# The test command: installs what the tests need, builds the program and every test with warnings
# as errors, then runs the static checks, the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (all but the soak and the tests that only the plain build registers:
# the package, the run command and the docs), and the whole suite in the plain build. Tests that
# need a display start their own virtual X server. Under QEMU's user-mode emulator (an arm64 root
# on an amd64 machine, say) the sanitizer build is left out, and the script says so: there
# AddressSanitizer's programs take memory until the kernel kills them.
#   scripts/test.sh [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."

# With --build-only, it stops once everything is built (scripts/repeat.sh builds so).
. scripts/common.sh
read_optional_flag build_only --build-only "$@"

scripts/deps.sh --tests

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "== build"
cmake --preset linux -DBUILD_TESTING=ON -DROSETTE_WERROR=ON >/dev/null
cmake --build --preset linux
if [ "$build_only" = true ]; then exit 0; fi

echo "== static checks"
scripts/check.sh build

# Whether this shell runs under QEMU's user-mode emulator. The kernel then names the emulator as
# the program behind the shell; the emulator hides that only from the process itself.
under_user_mode_emulator() {
    [[ $(readlink "/proc/$$/exe") == *qemu* ]]
}

if under_user_mode_emulator; then
    echo "== sanitizer build: left out under QEMU's user-mode emulator, where the sanitizers cannot run"
else
    echo "== sanitizer build: every test it registers but the soak"
    cmake --workflow --preset sanitize
fi

echo "== plain build: every test"
ctest --preset linux

#!/usr/bin/env bash
# Builds the program and every test, then runs them all: the static checks, the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer (the soak aside), and the whole suite in
# the plain build, soak and package included. Warnings count as errors here. Tests that need a
# display start their own virtual X server, so this works the same with or without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --tests

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "== build"
cmake --preset default -DBUILD_TESTING=ON -DROSETTE_WERROR=ON >/dev/null
cmake --build --preset default

echo "== static checks"
scripts/check.sh build

echo "== sanitizer build: every test but the soak"
cmake --workflow --preset sanitize

echo "== plain build: every test"
ctest --preset default

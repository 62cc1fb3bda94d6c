#!/usr/bin/env bash
# Makes a build's packages, the same bit for bit whoever makes them, wherever and whenever:
#   scripts/package.sh           build/rosette_<version>_<architecture>.deb, from the build that
#                                scripts/run.sh makes (installs what cpack needs where missing)
#   scripts/package.sh windows   build-windows/rosette-<version>-win64.zip and its installer,
#                                rosette-<version>-win64-setup.exe (build-windows.sh runs it)
# As Debian's own package builds do, it makes the files with umask 022 and takes their timestamps
# from the commit (SOURCE_DATE_EPOCH, unless it is set); times are written in UTC, since a zip
# keeps local time.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-linux}
if [ "$preset" = linux ]; then
    scripts/deps.sh --package
    cmake --preset linux >/dev/null
    cmake --build --preset program
fi

umask 022
export TZ=UTC
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
cpack --preset "$preset"
# CPack puts a zip's files in the order in which the file system lists them; Debian's
# strip-nondeterminism, as every Debian package build runs it, sorts them by name.
if [ "$preset" = windows ]; then
    strip-nondeterminism --type zip ${SOURCE_DATE_EPOCH:+--timestamp "$SOURCE_DATE_EPOCH"} build-windows/rosette-*-win64.zip
fi

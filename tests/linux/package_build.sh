#!/usr/bin/env bash
# Makes the Debian package once for the package tests, with CPack, into an empty folder of its
# own: the fixture that package_test.sh and package_lintian.sh both read. It notes the build's own
# install manifest as it finds it, which package_test.sh checks is left as it was.
#   tests/linux/package_build.sh BUILD_DIR PACKAGE_DIR
set -euo pipefail
build=$1
out=$2

rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/manifest.sh"
manifest_state "$build" >"$out/manifest-before"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
shopt -s nullglob
debs=("$out"/rosette_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
    echo "FAILED: cpack made ${#debs[@]} Debian packages in $out, not one: ${debs[*]}" >&2
    exit 1
fi
echo "package: ${debs[0]}"

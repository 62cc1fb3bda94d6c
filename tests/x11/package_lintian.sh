#!/usr/bin/env bash
# Builds the Debian package and has Debian's own checker look at it: no errors and no warnings
# may be reported (informational notes are shown, not counted).
#   tests/package_lintian.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! command -v lintian >/dev/null; then
    echo "FAILED: lintian was not found: install the Debian package 'lintian'" >&2
    exit 1
fi
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(find "$work" -maxdepth 1 -name 'rosette_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAILED: cpack made no Debian package" >&2; exit 1; }

# lintian warns that it runs as root, which is how the tests run in CI; that is no finding.
echo "$(lintian --version): $(basename "$deb")"
if ! lintian --info --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2); then
    echo "FAILED: lintian reports errors or warnings on the package" >&2
    exit 1
fi
echo "lintian: no errors and no warnings"

#!/usr/bin/env bash
# Has Debian's own checker look at the Debian package (made by package_build.sh into
# PACKAGE_DIR): no errors and no warnings may be reported (informational notes are shown, not
# counted).
#   tests/linux/package_lintian.sh PACKAGE_DIR
set -euo pipefail
package_dir=$1

if ! command -v lintian >/dev/null; then
    echo "FAILED: lintian was not found: install the Debian package 'lintian'" >&2
    exit 1
fi
deb=$(find "$package_dir" -maxdepth 1 -name 'rosette_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAILED: no Debian package in $package_dir (the fixture package_is_built makes it)" >&2; exit 1; }

# lintian warns that it runs as root, which is how the tests run in CI; that is no finding.
echo "$(lintian --version): $(basename "$deb")"
if ! lintian --info --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2); then
    echo "FAILED: lintian reports errors or warnings on the package" >&2
    exit 1
fi
echo "lintian: no errors and no warnings"

#!/usr/bin/env bash
# Installs the program with cmake --install and as a Debian package (made by package_build.sh
# into PACKAGE_DIR) into temporary roots, then starts the packaged program on a virtual X server
# and checks its window and picture. Neither this nor the package's build may touch the build's
# install manifest, with which the user removes what a `cmake --install` of theirs wrote.
#   tests/linux/package_test.sh BUILD_DIR PACKAGE_DIR PROGRAM_TEST
set -euo pipefail
build=$1
package_dir=$2
program_test=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The program's one component, whose manifest is install_manifest_rosette.txt.
cmake --install "$build" --prefix "$work/prefix" --component rosette >/dev/null
. "$(dirname "$0")/manifest.sh"
[ "$(manifest_state "$build")" = "$(cat "$package_dir/manifest-before")" ] ||
    fail "the package tests rewrote $build/install_manifest.txt, the list of what the user's own install wrote"
[ -x "$work/prefix/bin/rosette" ] || fail "cmake --install did not put an executable rosette into bin/"
echo "cmake --install: bin/rosette"

deb=$(find "$package_dir" -maxdepth 1 -name 'rosette_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no Debian package in $package_dir (the fixture package_is_built makes it)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb"), Depends: $depends"
for library in libglx0 libopengl0 libglu1-mesa libglut; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
done
# The program needs SSE2 on i386, and only there does the package say so.
architecture=$(dpkg-deb -f "$deb" Architecture)
if [ "$architecture" = i386 ]; then
    grep -q -w sse2-support <<<"$depends" || fail "the i386 package does not depend on sse2-support, though the program needs SSE2"
else
    ! grep -q -w sse2-support <<<"$depends" || fail "the $architecture package depends on sse2-support, which only i386 needs"
fi

dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/rosette" ] || fail "the package does not hold an executable usr/bin/rosette"
echo "package installed into a temporary root: usr/bin/rosette"

# Where a desktop looks for the menu entry, the icons and the software centre's metadata, each
# valid by freedesktop.org's and AppStream's own checkers, which report nothing on them.
share=$work/root/usr/share
for file in applications/rosette.desktop metainfo/org.example.rosette.metainfo.xml \
    icons/hicolor/48x48/apps/rosette.png icons/hicolor/128x128/apps/rosette.png icons/hicolor/256x256/apps/rosette.png; do
    [ -f "$share/$file" ] || fail "the package does not hold usr/share/$file"
done
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate was not found: install the Debian package 'desktop-file-utils'"
command -v appstreamcli >/dev/null || fail "appstreamcli was not found: install the Debian package 'appstream'"
report=$(desktop-file-validate "$share/applications/rosette.desktop" 2>&1) && [ -z "$report" ] ||
    fail "desktop-file-validate: $report"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.example.rosette.metainfo.xml" ||
    fail "appstreamcli does not accept the AppStream metadata"
echo "desktop entry, icons and AppStream metadata in place and valid"

ROSETTE_UNDER_TEST="$work/root/usr/bin/rosette" "$program_test" \
    --gtest_filter='Program.OpensOneWindow*:Program.AsksFor*:Program.ShowsTheGreyRosette*:Program.ExitsWithStatusZero*'

#!/usr/bin/env bash
# Checks that the current commit builds the same bit for bit twice: two clean clones in different
# folders, built one after the other with the scripts a user runs (package.sh, build-windows.sh,
# build-web.sh) at different times, under different locales, time zones and umasks, must give
# identical
#   build/rosette_<version>_<architecture>.deb            the Debian package
#   build-windows/rosette.exe, rosette-<version>-win64.zip the Windows program and its zip
#   build-windows/rosette-<version>-win64-setup.exe        the Windows installer
#   build-web/rosette.html, rosette.html.gz               the web page, one file, and its gzip
# Prints one line per file; where two differ, diffoscope's account of the difference, from the
# first. Installs what is missing.
#   scripts/check-reproducible.sh [--keep]       (--keep: keep both builds for a look)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

keep=0
[ "${1:-}" = "--keep" ] && keep=1
scripts/deps.sh --package --windows --web --reproducible

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: uncommitted changes are not built; both builds are of commit ${commit:0:12}" >&2
fi
work=$(mktemp -d "${TMPDIR:-/var/tmp}/rosette-reproducible.XXXXXX")
[ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT

# Clones the commit into folder and builds everything there, in the environment given.
build() {
    local folder=$1
    shift
    git clone --quiet --no-hardlinks --no-checkout "$repo" "$folder"
    git -C "$folder" checkout --quiet --detach "$commit"
    (
        cd "$folder"
        export "$@"
        scripts/package.sh
        scripts/build-windows.sh
        scripts/build-web.sh
    ) >"$folder.log" 2>&1 || { echo "the build in $folder failed; its log: $folder.log" >&2; tail -n 20 "$folder.log" >&2; exit 1; }
}

echo "building commit ${commit:0:12} twice in $work"
(umask 022 && build "$work/first/rosette" LC_ALL=C.UTF-8 TZ=UTC)
(umask 002 && build "$work/second/elsewhere/rosette-copy" LC_ALL=POSIX TZ=Pacific/Auckland)

first=$work/first/rosette
second=$work/second/elsewhere/rosette-copy
differing=0
for file in build/rosette_*.deb build-windows/rosette.exe build-windows/rosette-*-win64.zip \
    build-windows/rosette-*-win64-setup.exe build-web/rosette.html build-web/rosette.html.gz; do
    # The name is the first build's; the glob must match there.
    name=$(cd "$first" && compgen -G "$file" | head -n 1) || { echo "MISSING  $file"; differing=1; continue; }
    if cmp -s "$first/$name" "$second/$name"; then
        echo "same     $name ($(stat -c %s "$first/$name") bytes)"
    else
        echo "DIFFERS  $name"
        if [ "$differing" -eq 0 ]; then
            diffoscope --text - --max-text-report-size 20000 "$first/$name" "$second/$name" | head -n 80 || true
        fi
        differing=1
    fi
done
if [ "$differing" -ne 0 ]; then
    echo "the two builds differ"
    exit 1
fi
echo "the two builds are the same bit for bit"

#!/usr/bin/env bash
# Checks with reprotest that the current commit builds the same bit for bit twice: a control
# build, and one with every variation reprotest can make here (each named in its log; not the
# user, which needs other users set up). Both build with the scripts a user runs and must give
# the same Debian package, Windows program, zip and installer, and web page and its gzip. Where
# they differ, reprotest prints diffoscope's account, kept with both builds' files. freeglut's
# sources are fetched once before both builds: dpkg-source cannot unpack them under faketime.
# Installs what is missing.
#   scripts/check-reproducible.sh                 both builds
#   scripts/check-reproducible.sh --reuse-builds  the first build is the one in this clone's
#                                                 build-windows/ and build-web/ (CI's platform
#                                                 checks made them), with the package made here
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

. scripts/common.sh
read_optional_flag reuse --reuse-builds "$@"

scripts/deps.sh --package --windows --web --reproducible
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    [ "$reuse" = false ] || { echo "--reuse-builds needs a clone without uncommitted changes" >&2; exit 1; }
    echo "note: uncommitted changes are not built; both builds are of commit ${commit:0:12}" >&2
fi
work=$(mktemp -d "${TMPDIR:-/var/tmp}/rosette-reproducible.XXXXXX")

# The source that both builds copy: a clean clone of the commit, with freeglut's sources.
git clone --quiet --no-hardlinks --no-checkout "$repo" "$work/source"
git -C "$work/source" checkout --quiet --detach "$commit"
(cd "$work/source" && scripts/build-windows.sh --fetch-only) >"$work/fetch.log" 2>&1 ||
    { echo "fetching freeglut's sources failed; its log: $work/fetch.log" >&2; tail -n 20 "$work/fetch.log" >&2; exit 1; }

# What both builds must give alike: patterns that reprotest matches in each build's folder.
artifacts=('build/rosette_*.deb' build-windows/rosette.exe 'build-windows/rosette-*-win64.zip'
    'build-windows/rosette-*-win64-setup.exe' build-web/rosette.html build-web/rosette.html.gz)
# Reused, the first build's files are laid out as reprotest keeps a build's, and compared by their
# contents alone: they were copied here, not by reprotest.
first=()
if [ "$reuse" = true ]; then
    scripts/package.sh >"$work/package.log" 2>&1 ||
        { echo "scripts/package.sh failed; its log: $work/package.log" >&2; tail -n 20 "$work/package.log" >&2; exit 1; }
    mkdir -p "$work/first/source-root"
    # shellcheck disable=SC2068 # the patterns are to be expanded here
    for file in ${artifacts[@]}; do
        [ -f "$file" ] || { echo "--reuse-builds: $file is missing; run the platform checks first" >&2; exit 1; }
        cp --parents "$file" "$work/first/source-root/"
    done
    first=(--control-build "$work/first" --diffoscope-arg=--exclude-directory-metadata=yes)
    echo "the first build is this clone's, of commit ${commit:0:12}"
fi

echo "building commit ${commit:0:12} with reprotest; its log and the builds' files: $work"
status=0
reprotest --verbosity 1 --store-dir "$work/artifacts" --vary=-user_group --min-cpus 1 "${first[@]}" \
    -c 'scripts/package.sh && scripts/build-windows.sh && scripts/build-web.sh' "$work/source" "${artifacts[*]}" \
    >"$work/reprotest.log" 2>&1 || status=$?
# reprotest's own lines: each build's variations, then its verdict and any difference.
grep -E '^INFO:reprotest.build:[A-Z_]+ variation|^(WARNING|ERROR):reprotest|^=+$|^Reproduction|^No differences' \
    "$work/reprotest.log" || true
sed -n '/^--- /,$p' "$work/reprotest.log" | head -n 80 || true # head ends sed early
if [ "$status" -ne 0 ]; then
    echo "the two builds differ, or one failed (reprotest's exit status $status); its log: $work/reprotest.log"
    exit 1
fi
echo "the two builds are the same bit for bit:"
(cd "${first[1]:-$work/artifacts/control}" && find . -type f -printf '%P\n' | sort | while read -r f; do echo "  $f ($(stat -c %s "$f") bytes)"; done)
rm -rf "$work"

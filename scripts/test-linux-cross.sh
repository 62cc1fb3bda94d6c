#!/usr/bin/env bash
# Tests the program on another Debian architecture from this amd64 machine: cross-built against
# that architecture's libraries (multiarch), run natively (i386) or under QEMU's user-mode
# emulator, the native suite with the digest, a screenshot that must equal the golden picture,
# and the architecture's package. The table below says where each architecture is built: here,
# or in a fresh root of its release (scripts/fresh-root.sh --cross). docs/linux-cross.md says what
# each run leaves out, and why.
#   scripts/test-linux-cross.sh ARCH                one architecture
#   scripts/test-linux-cross.sh ARCH --build-only   only its build, into build-linux-ARCH/ (built here only)
#   scripts/test-linux-cross.sh all                 every architecture, then a table of the results
set -euo pipefail
cd "$(dirname "$0")/.."

# The architectures, the Debian release in which each is tried, and where it is built: on this
# machine, or in a fresh root of the release. Debian 12 where the archive serves it, as on this
# machine; riscv64 is a release architecture from Debian 13 on. Multiarch needs each library's
# two copies at one version, and this machine's own come with Debian's security updates, which the
# archive here serves for amd64, arm64, armhf, i386 and ppc64el only: armel, s390x and mips64el
# have no libc6 of this machine's version, so they are built in a root without the updates.
# s390x is big-endian, and its tests draw for an X server of its own (see below), which takes this
# machine's place: a fresh root, whatever the archive serves. Debian testing (forky): amd64 follows
# the README in a fresh root ("readme"), and loong64, new there, is cross-built in one. After
# "root", a row may name options for that root (scripts/fresh-root.sh says what each does): on
# mips64el Debian 12's Mesa dies with SIGBUS under QEMU, so the root takes Mesa 25, and the
# libdrm it needs, from bookworm-backports (docs/linux-cross.md says how far that gets).
architectures=(
    "i386 bookworm here"
    "arm64 bookworm here"
    "armel bookworm root"
    "armhf bookworm here"
    "ppc64el bookworm here"
    "s390x bookworm root"
    "mips64el bookworm root --backports mesa,libdrm"
    "riscv64 trixie root"
    "amd64 forky readme"
    "loong64 forky root --without-changelogs"
)

usage() {
    echo "usage: $0 ARCH [--build-only] | all   (ARCH: ${architectures[*]%% *})" >&2
    exit 2
}
[ $# -ge 1 ] || usage

# Every architecture, one after the other, and the table of their results.
test_all() {
    local row architecture release where start status results=()
    for row in "${architectures[@]}"; do
        read -r architecture release where _ <<<"$row"
        echo "==== $architecture ($release)"
        start=$SECONDS
        status=passed
        "$0" "$architecture" || status=FAILED
        results+=("$(printf '| %-9s | %-8s | %-6s | %5d s |' "$architecture" "$release" "$status" $((SECONDS - start)))")
    done
    echo "==== every architecture, $(date -u +%Y-%m-%d)"
    echo "| architecture | release | result | time |"
    echo "|---|---|---|---|"
    printf '%s\n' "${results[@]}"
    ! printf '%s\n' "${results[@]}" | grep -q FAILED
}

# The architecture's row of the table: its release and where it is built.
row_of() {
    local row
    for row in "${architectures[@]}"; do
        [ "${row%% *}" = "$1" ] && { echo "${row#* }"; return; }
    done
    usage
}

[ "$1" = all ] && { [ $# -eq 1 ] || usage; test_all; exit; }
architecture=$1
shift
read -r release where root_options <<<"$(row_of "$architecture")"
# In the fresh root itself (fresh-root-steps.sh says so), it builds where it is.
if [ "$where" = readme ]; then
    [ $# -eq 0 ] || usage
    echo "$architecture is tried as the README says, in a fresh Debian $release root"
    exec scripts/fresh-root.sh "$release"
fi
if [ "$where" = root ] && [ -z "${ROSETTE_FRESH_ROOT:-}" ]; then
    [ $# -eq 0 ] || usage
    echo "$architecture is built in a fresh Debian $release root"
    # shellcheck disable=SC2086 # the row's options, one word each
    exec scripts/fresh-root.sh $root_options --cross "$architecture" "$release"
fi

. scripts/common.sh
read_optional_flag build_only --build-only "$@"

scripts/deps.sh --cross "$architecture"
enable_emulator_for "$architecture"

# Mesa's software renderer in a big-endian program hands a little-endian X server its pixels in
# the wrong byte order: drawn for this machine's Xvfb, the rosette's white comes out as (255, 255, 0).
# On a big-endian machine the X server shares the program's byte order, so the tests draw for the
# architecture's own Xvfb, under QEMU too. It replaces this machine's: in a fresh root only.
if [ "$(dpkg-architecture -a "$architecture" -q DEB_HOST_ARCH_ENDIAN)" != "$(dpkg-architecture -q DEB_HOST_ARCH_ENDIAN)" ]; then
    if [ -z "${ROSETTE_FRESH_ROOT:-}" ]; then
        echo "$architecture's tests need its own X server in place of this machine's: run them in a fresh root" >&2
        exit 1
    fi
    scripts/deps.sh --x-server "$architecture"
fi

# With both architectures' libraries installed, the package checks must find everything present:
# apt-get, shadowed here by a stand-in that notes any call, must not be run at all.
echo "== deps.sh on this machine, with $(dpkg --print-architecture) and $architecture libraries: nothing to install or refresh"
tests/scripts/deps_test.sh "" --headless "--cross $architecture"

export ROSETTE_DEBIAN_ARCH=$architecture
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build=build-linux-$architecture
cmake --preset linux-cross >/dev/null
cmake --build --preset linux-cross
[ "$build_only" = true ] && exit 0

left_out=benchmark
if ! arch-test -n "$architecture" >/dev/null 2>&1; then
    left_out="soak|benchmark"
    echo "== the native suite under QEMU, the soak and the benchmark aside"
else
    echo "== the native suite, the benchmark aside"
fi
ctest --preset linux-cross --label-exclude "$left_out"

echo "== the $architecture rosette's picture against the golden picture"
"$build/tools/screenshot/rosette-screenshot" "$build/rosette.png" "$build/rosette"
"$build/tools/screenshot/rosette-samepng" "$build/rosette.png" tests/golden/rosette.png

echo "== the $architecture package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/rosette_*.deb)
label=$(dpkg-deb -f "$deb" Architecture)
if [ "$label" != "$architecture" ]; then
    echo "FAILED: $deb is labelled $label, not $architecture" >&2
    exit 1
fi
echo "$deb is labelled $architecture"

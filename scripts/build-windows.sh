#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with MinGW-w64, into build-windows/:
#   build-windows/rosette.exe                 one file that needs only Windows' own DLLs
#   build-windows/rosette-<version>-win64.zip rosette.exe, README.txt and LICENSE
#   build-windows/rosette-<version>-win64-setup.exe  an installer of the same three files
# GLUT comes from the freeglut sources of the Debian release this machine runs, fetched with
# apt-get source (through a private source list, leaving the machine's apt configuration as it
# is) and built as a static library inside build-windows/freeglut/. The Windows tests are built
# too; run them with scripts/test-windows.sh. Installs only what is missing, and does nothing
# that is already done.
# With --fetch-only, it stops once freeglut's sources are in place (scripts/check-reproducible.sh
# fetches them so, outside the builds it compares).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/common.sh
read_optional_flag fetch_only --fetch-only "$@"
scripts/deps.sh --windows

build=$PWD/build-windows
freeglut=$build/freeglut
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
mirror=${ROSETTE_MIRROR:-http://deb.debian.org/debian}

# freeglut's sources, from the same Debian release as the Linux build's freeglut.
fetch_freeglut() {
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:?this is not a Debian release apt-get source knows}")
    local apt=$freeglut/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$freeglut/src"
    echo "deb-src $mirror $release main" >"$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User="$(id -un)")
    echo "Fetching freeglut's sources from Debian $release"
    apt-get -q "${options[@]}" update >/dev/null
    (cd "$freeglut/src" && apt-get -q "${options[@]}" source freeglut >/dev/null)
}

# A static freeglut for Windows, installed into build-windows/freeglut/prefix.
build_freeglut() {
    local source
    source=$(find "$freeglut/src" -mindepth 1 -maxdepth 1 -type d -name 'freeglut-*' | head -n 1)
    [ -n "$source" ] || { echo "freeglut's sources were not unpacked" >&2; exit 1; }
    echo "Cross-building freeglut ($(basename "$source")) as a static library"
    cmake -S "$source" -B "$freeglut/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$freeglut/prefix" -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
        -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF >/dev/null
    cmake --build "$freeglut/build" --parallel >/dev/null
    cmake --install "$freeglut/build" >/dev/null
}

if [ ! -f "$freeglut/prefix/lib/libglut.a" ]; then
    compgen -G "$freeglut/src/freeglut-*/CMakeLists.txt" >/dev/null || fetch_freeglut
    [ "$fetch_only" = true ] && exit 0
    build_freeglut
fi
[ "$fetch_only" = true ] && exit 0

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset windows
scripts/package.sh windows
echo "Built $build/rosette.exe, $(ls "$build"/rosette-*-win64.zip) and $(ls "$build"/rosette-*-win64-setup.exe)"

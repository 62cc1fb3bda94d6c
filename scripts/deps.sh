#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
#   scripts/deps.sh            what building and running the program needs
#   scripts/deps.sh --headless ... plus the virtual X server, for machines without a display
#   scripts/deps.sh --tests    ... plus everything the tests, checks, benchmark and package need
#   scripts/deps.sh --windows  ... plus the MinGW-w64 cross compiler, GoogleTest's sources, Wine and
#                              what apt-get source needs, for the Windows build and its tests
#   scripts/deps.sh --web      ... plus Emscripten, Chromium, Node.js and npm, for the web build
#                              and its tests
#   scripts/deps.sh --fresh-root  only debootstrap and git, for scripts/fresh-root.sh
# Nothing is refreshed or installed when all packages are present. Node.js and npm count as
# present when their commands are, whichever package brought them (NodeSource's, say).
set -euo pipefail

packages=(g++ cmake make libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev libpng-dev)
for option in "$@"; do
    case "$option" in
        --headless) packages+=(xvfb) ;;
        --tests) packages+=(xvfb libgtest-dev libbenchmark-dev clang-format clang-tidy dpkg-dev file lintian) ;;
        --windows) packages+=(mingw-w64 googletest wine64 dpkg-dev xvfb libgtest-dev) ;;
        --web) packages+=(emscripten chromium googletest xvfb libgtest-dev node=nodejs npm=npm) ;;
        --fresh-root) packages=(debootstrap git) ;;
        *) echo "usage: $0 [--headless] [--tests] [--windows] [--web] [--fresh-root]" >&2; exit 2 ;;
    esac
done

# An entry COMMAND=PACKAGE is present when the command is found.
missing=()
for package in "${packages[@]}"; do
    if [[ $package == *=* ]]; then
        command -v "${package%%=*}" >/dev/null || missing+=("${package#*=}")
    elif [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != "installed" ]; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
    echo "These packages are missing and apt-get is not available to install them: ${missing[*]}" >&2
    exit 1
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These packages are missing; install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing missing packages: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

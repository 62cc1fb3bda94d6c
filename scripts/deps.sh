#!/usr/bin/env bash
# Installs the Debian packages that a job needs, only those that are missing; nothing is refreshed
# or installed when all are present. Each option adds what its job needs (the lists below):
#   scripts/deps.sh [--headless] [--package] [--tests] [--windows] [--web] [--reproducible] [--load]
#   scripts/deps.sh --cross ARCH | --x-server ARCH | --runs ARCH   another architecture's build,
#                   its X server, or only what runs its programs (arch-test, and QEMU where needed)
#   scripts/deps.sh --fresh-root   only what scripts/fresh-root.sh needs
# A package counts as present when it is installed for the architecture it is wanted for (this
# machine's, or the one after a colon: libgl-dev:arm64) or for all; COMMAND=PACKAGE counts as
# present when the command is found (Node.js and npm, whichever package brought them).
set -euo pipefail

native=$(dpkg --print-architecture)
packages=(g++ cmake make libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev libx11-xcb-dev libxdamage-dev
    libpng-dev)
cross_libraries=(libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev libx11-xcb-dev libxdamage-dev libpng-dev)
foreign=
runs=
while [ $# -gt 0 ]; do
    option=$1
    shift
    case "$option" in
        --headless) packages+=(Xvfb=xvfb) ;;
        --package) packages+=(dpkg-dev file) ;;
        --tests) packages+=(Xvfb=xvfb libgtest-dev libbenchmark-dev clang-format clang-tidy dpkg-dev file lintian
            desktop-file-utils appstream libmpfr-dev libssl-dev pkg-config=pkg-config imagemagick icoutils linkchecker) ;;
        --windows) packages+=(mingw-w64 nsis googletest wine64 dpkg-dev Xvfb=xvfb libgtest-dev icoutils file
            strip-nondeterminism) ;;
        --web) packages+=(emscripten zopfli chromium firefox-esr webkit2gtk-driver googletest Xvfb=xvfb libgtest-dev
            node=nodejs npm=npm) ;;
        --cross)
            foreign=${1:?--cross needs a Debian architecture, arm64 say}
            shift
            runs=$foreign
            packages+=(crossbuild-essential-"$foreign" arch-test googletest dpkg-dev file lintian desktop-file-utils appstream
                imagemagick icoutils
                "${cross_libraries[@]/%/:$foreign}" libmpfr-dev:"$foreign" libssl-dev:"$foreign" pkg-config=pkg-config) ;;
        --x-server)
            foreign=${1:?--x-server needs a Debian architecture, s390x say}
            shift
            runs=$foreign
            packages+=(xvfb:"$foreign" x11-xkb-utils:"$foreign") ;;
        --reproducible) packages+=(git reprotest faketime disorderfs locales-all diffoscope=diffoscope-minimal) ;;
        --fresh-root) packages=(mmdebstrap uidmap git) ;;
        --runs)
            runs=${1:?--runs needs a Debian architecture, arm64 say}
            shift
            packages+=(arch-test) ;;
        --load) packages+=(stress-ng) ;;
        *) echo "usage: $0 [--headless] [--package] [--tests] [--windows] [--web] [--cross ARCH] [--x-server ARCH] [--reproducible] [--fresh-root] [--runs ARCH] [--load]" >&2; exit 2 ;;
    esac
done

# Is the package installed for the architecture it is wanted for, or for all?
installed() {
    local name=${1%%:*} architecture=$native
    [[ $1 == *:* ]] && architecture=${1#*:}
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$name" 2>/dev/null |
        grep -q -x -e "installed $architecture" -e "installed all"
}

# Installs those of the given packages that are missing, as root. An entry COMMAND=PACKAGE is
# present when the command is found.
install_missing() {
    local package missing=()
    for package in "$@"; do
        if [[ $package == *=* ]]; then
            command -v "${package%%=*}" >/dev/null || missing+=("${package#*=}")
        elif ! installed "$package"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -ne 0 ] || return 0

    if ! command -v apt-get >/dev/null; then
        echo "These packages are missing and apt-get is not available to install them: ${missing[*]}" >&2
        exit 1
    fi
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These packages are missing; install them as root: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi

    # Libraries of two architectures share one version: installing the foreign copies can upgrade
    # this machine's own copies of the same libraries (libc6 and Mesa among them) to the archive's
    # newest. dpkg must also be told to accept packages of that architecture.
    if [ -n "$foreign" ]; then
        echo "Note: the $foreign builds of the libraries are installed beside this machine's own ($native)."
        echo "Both copies of a library must have the same version, so apt may upgrade this machine's own"
        echo "copies of those libraries (libc6 and Mesa among them) to the newest in the archive."
        if ! dpkg --print-foreign-architectures | grep -q -x "$foreign"; then
            echo "Adding $foreign to the architectures dpkg installs packages for (dpkg --add-architecture $foreign)."
            "${as_root[@]}" dpkg --add-architecture "$foreign"
        fi
    fi
    echo "Installing missing packages: ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The X server the tests start, for another architecture too: this machine's own.
[ -z "$foreign" ] || packages+=(Xvfb=xvfb)
install_missing "${packages[@]}"
# QEMU too, for another architecture's programs, where arch-test (now installed) finds that this
# machine's kernel cannot run them itself: i386 runs natively on amd64, arm64 does not.
if [ -n "$runs" ] && ! arch-test -n "$runs" >/dev/null 2>&1; then
    foreign=
    install_missing qemu-user-static binfmt-support
fi

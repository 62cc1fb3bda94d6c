#!/usr/bin/env bash
# Installs the Debian packages that a job needs, only those that are missing; nothing is refreshed
# or installed when all are present. Each option adds what its job needs (the lists below):
#   scripts/deps.sh [--headless] [--package] [--tests] [--windows] [--web] [--reproducible] [--load]
#   scripts/deps.sh --cross ARCH | --x-server ARCH | --runs ARCH   another architecture's build,
#                   its X server, or only what runs its programs (arch-test, and QEMU where needed)
#   scripts/deps.sh --fresh-root   what scripts/fresh-root.sh needs; alone, or with --runs, only that
# loong64's programs need QEMU 10, which on Debian 12 comes from bookworm-backports (see below).
# Options combine, an architecture's too (CI installs all it needs in one apt-get so).
# A package counts as present when it is installed for the architecture it is wanted for (this
# machine's, or the one after a colon: libgl-dev:arm64) or for all; COMMAND=PACKAGE counts as
# present when the command is found (Node.js and npm, whichever package brought them).
set -euo pipefail

native=$(dpkg --print-architecture)
program=(g++ cmake make libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev libx11-xcb-dev libxdamage-dev
    libpng-dev)
cross_libraries=(libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri libx11-dev libx11-xcb-dev libxdamage-dev libpng-dev)
packages=()
foreign=()
runs=()
fresh_root=()
jobs=0 # options that build or run the program, and so need its packages
while [ $# -gt 0 ]; do
    option=$1
    shift
    [[ $option == --fresh-root || $option == --runs ]] || jobs=$((jobs + 1))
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
            architecture=${1:?--cross needs a Debian architecture, arm64 say}
            shift
            foreign+=("$architecture")
            runs+=("$architecture")
            # Debian testing has a cross compiler for loong64, but no crossbuild-essential yet.
            compiler=crossbuild-essential-$architecture
            [ "$architecture" != loong64 ] || compiler=g++-loongarch64-linux-gnu
            packages+=("$compiler" arch-test googletest dpkg-dev file lintian desktop-file-utils
                appstream imagemagick icoutils Xvfb=xvfb "${cross_libraries[@]/%/:$architecture}"
                libmpfr-dev:"$architecture" libssl-dev:"$architecture" pkg-config=pkg-config) ;;
        --x-server)
            architecture=${1:?--x-server needs a Debian architecture, s390x say}
            shift
            foreign+=("$architecture")
            runs+=("$architecture")
            packages+=(Xvfb=xvfb xvfb:"$architecture" x11-xkb-utils:"$architecture") ;;
        --reproducible) packages+=(git reprotest faketime disorderfs locales-all diffoscope=diffoscope-minimal) ;;
        --fresh-root) fresh_root=(mmdebstrap uidmap git) ;;
        --runs)
            runs+=("${1:?--runs needs a Debian architecture, arm64 say}")
            shift
            packages+=(arch-test) ;;
        --load) packages+=(stress-ng) ;;
        *) echo "usage: $0 [--headless] [--package] [--tests] [--windows] [--web] [--cross ARCH] [--x-server ARCH] [--reproducible] [--fresh-root] [--runs ARCH] [--load]" >&2; exit 2 ;;
    esac
done
# The program's own packages, unless only a fresh root's tools were asked for.
[ ${#fresh_root[@]} -ne 0 ] && [ "$jobs" -eq 0 ] || packages=("${program[@]}" "${packages[@]}")
packages+=("${fresh_root[@]}")

# Is the package installed for the architecture it is wanted for, or for all?
installed() {
    local name=${1%%:*} architecture=$native
    [[ $1 == *:* ]] && architecture=${1#*:}
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$name" 2>/dev/null |
        grep -q -x -e "installed $architecture" -e "installed all"
}

# Whether apt's lists were refreshed in this run already.
refreshed=false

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
    local architecture
    for architecture in "${foreign[@]}"; do
        echo "Note: the $architecture builds of the libraries are installed beside this machine's own ($native)."
        echo "Both copies of a library must have the same version, so apt may upgrade this machine's own"
        echo "copies of those libraries (libc6 and Mesa among them) to the newest in the archive."
        if ! dpkg --print-foreign-architectures | grep -q -x "$architecture"; then
            echo "Adding $architecture to the architectures dpkg installs packages for (dpkg --add-architecture $architecture)."
            "${as_root[@]}" dpkg --add-architecture "$architecture"
        fi
    done
    echo "Installing missing packages: ${missing[*]}"
    [ "$refreshed" = true ] || "${as_root[@]}" apt-get update -q
    refreshed=true
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# loong64's programs use LoongArch's vector instructions, which Debian 12's QEMU (7.2) stops with an
# illegal instruction. There the emulator comes from bookworm-backports (QEMU 10): apt is pointed at
# that archive for this one install, which adds nothing to the machine's sources, and the kernel
# is given the new emulator in the old one's place, which it holds open since it was registered.
qemu_from_backports() {
    local version apt_dir as_root=()
    version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || version=0
    dpkg --compare-versions "$version" ge 1:10 && return 0
    if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != bookworm ]; then
        echo "loong64's programs need QEMU 10 or newer (qemu-user), which this machine has not" >&2
        exit 1
    fi
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    apt_dir=$(mktemp -d)
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
    echo "deb ${ROSETTE_MIRROR:-http://deb.debian.org/debian} bookworm-backports main" >"$apt_dir/sources.list"
    local apt=(apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives")
    echo "Installing QEMU 10 from bookworm-backports: Debian 12's QEMU 7.2 cannot run loong64's programs"
    "${as_root[@]}" "${apt[@]}" update
    (cd "$apt_dir" && "${as_root[@]}" "${apt[@]}" download qemu-user qemu-user-binfmt qemu-user-static)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$apt_dir"/*.deb
    local registered=/proc/sys/fs/binfmt_misc/qemu-loongarch64
    [ ! -e "$registered" ] || echo -1 | "${as_root[@]}" tee "$registered" >/dev/null
    "${as_root[@]}" tee /proc/sys/fs/binfmt_misc/register </usr/lib/binfmt.d/qemu-loongarch64.conf >/dev/null
    rm -rf "$apt_dir"
}

install_missing "${packages[@]}"
# QEMU too, for another architecture's programs, where arch-test (now installed) finds that this
# machine's kernel cannot run them itself: i386 runs natively on amd64, arm64 does not.
for architecture in "${runs[@]}"; do
    if ! arch-test -n "$architecture" >/dev/null 2>&1; then
        foreign=()
        # From Debian testing on, qemu-user-binfmt is what provides qemu-user-static.
        installed qemu-user-binfmt || install_missing qemu-user-static binfmt-support
        break
    fi
done
if [[ " ${runs[*]} " == *" loong64 "* ]] && ! arch-test -n loong64 >/dev/null 2>&1; then
    qemu_from_backports
fi

#!/usr/bin/env bash
# Tries the current commit as a newcomer would on a fresh Debian machine: makes a minimal root
# of the given release with debootstrap, clones the commit into it and, as root inside it, follows
# the README in its order: the run command, whose screenshot must equal docs/rosette.png; each
# way to install after it alone, the installed program's picture checked and the program removed
# again; then the test command. No command that runs the program may print an X error.
#   scripts/fresh-root.sh [--keep] [--arch ARCH] [--run-command-only] RELEASE
#     RELEASE             bookworm, trixie, ...
#     --arch ARCH         a root of another architecture (arm64, say), run through QEMU's
#                         user-mode emulator, whose handler Debian's binfmt-support enables in
#                         the kernel where it is not; everything in it runs tens of times slower
#     --run-command-only  only the run command and its screenshot
#     --keep              keep the root for a look inside
# Needs root and debootstrap. The bootstrapped base is cached in $ROSETTE_ROOT_CACHE (default
# /var/cache/rosette/fresh-root), so later runs skip debootstrap; each run unpacks a new copy.
# Prints one line per step and fails if any step fails; the logs stay in the run's folder.
set -euo pipefail

usage() {
    echo "usage: $0 [--keep] [--arch ARCH] [--run-command-only] RELEASE" >&2
    exit 2
}
keep=0
architecture=$(dpkg --print-architecture)
run_command_only=0
while [ $# -gt 1 ]; do
    case "$1" in
        --keep) keep=1 ;;
        --arch) architecture=${2:-}; [ -n "$architecture" ] || usage; shift ;;
        --run-command-only) run_command_only=1 ;;
        *) usage ;;
    esac
    shift
done
[ $# -eq 1 ] && [[ $1 != -* ]] || usage
release=$1
repo=$(cd "$(dirname "$0")/.." && pwd)
mirror=${ROSETTE_MIRROR:-http://deb.debian.org/debian}
cache=${ROSETTE_ROOT_CACHE:-/var/cache/rosette/fresh-root}

if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root (debootstrap, chroot and mounts)" >&2
    exit 1
fi
foreign=0
if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    foreign=1
    "$repo/scripts/deps.sh" --fresh-root --qemu
    handler=qemu-$(dpkg-architecture -a "$architecture" -q DEB_HOST_GNU_CPU 2>/dev/null)
    grep -q -x enabled "/proc/sys/fs/binfmt_misc/$handler" 2>/dev/null || update-binfmts --enable "$handler"
else
    "$repo/scripts/deps.sh" --fresh-root
fi
commit=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "note: uncommitted changes are not tried; the root gets commit ${commit:0:12}" >&2
fi

run=$(mktemp -d "${TMPDIR:-/var/tmp}/rosette-$release-$architecture.XXXXXX")
root=$run/root
logs=$run/logs
mkdir -p "$root" "$logs"
mounted=()

# Ends whatever still runs inside the root, unmounts what was mounted and removes the root.
cleanup() {
    local pid
    for pid in /proc/[0-9]*; do
        if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
            kill -KILL "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if [ "$keep" -eq 0 ]; then
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Mounts what programs inside the root expect: processes, devices, shared memory; and lets
# apt inside reach the package mirror as this machine does.
mount_into_root() {
    mount -t proc proc "$root/proc" && mounted+=("$root/proc") || return 1
    mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys") || return 1
    mount --bind /dev "$root/dev" && mounted+=("$root/dev") || return 1
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounted+=("$root/dev/pts") || return 1
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm") || return 1
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# Runs a command as root inside the fresh root, in the clone, with a clean environment.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/rosette && $1"
}

# Unpacks the cached base of the release, bootstrapping and caching it first if there is none.
# A root of another architecture is bootstrapped in two stages: unpacked here, then set up by its
# own programs, under QEMU.
bootstrap() {
    local base=$cache/$release.tar
    [ "$foreign" -eq 1 ] && base=$cache/$release-$architecture.tar
    if [ ! -f "$base" ]; then
        local fresh=$run/base
        if [ "$foreign" -eq 1 ]; then
            debootstrap --arch="$architecture" --foreign --variant=minbase "$release" "$fresh" "$mirror" &&
                chroot "$fresh" /debootstrap/debootstrap --second-stage || return 1
        else
            debootstrap --variant=minbase "$release" "$fresh" "$mirror" || return 1
        fi
        mkdir -p "$cache"
        tar -C "$fresh" -cf "$base.partial.$$" . && mv "$base.partial.$$" "$base" || return 1
        rm -rf "$fresh"
    fi
    tar -C "$root" -xf "$base"
}

clone() {
    git clone --quiet --no-hardlinks "$repo" "$root/root/rosette" &&
        git -C "$root/root/rosette" checkout --quiet --detach "$commit"
}

compare_screenshot() {
    in_root 'cmake --build build --target rosette-samepng >/dev/null &&
        build/tools/screenshot/rosette-samepng build/rosette.png docs/rosette.png'
}

# The first way to install, as the README gives it after the run command: cmake --install into
# /usr/local, the program found there on the PATH with the same picture, and removed again.
install_to_prefix() {
    in_root 'cmake --install build --prefix /usr/local && [ "$(command -v rosette)" = /usr/local/bin/rosette ]' &&
        installed_picture_is_golden
}
remove_from_prefix() {
    in_root 'xargs rm -- <build/install_manifest.txt && ! command -v rosette && ! ls /usr/local/share/man/man1/rosette*'
}

# The second way: the Debian package, built and installed with apt-get, its menu entry, icons
# and AppStream metadata where a desktop looks for them, then removed again.
install_package() {
    in_root 'scripts/package.sh && apt-get install -y -q ./build/rosette_*.deb &&
        [ "$(command -v rosette)" = /usr/bin/rosette ] &&
        ls /usr/share/applications/rosette.desktop /usr/share/metainfo/org.example.rosette.metainfo.xml \
            /usr/share/icons/hicolor/{48x48,128x128,256x256}/apps/rosette.png' && installed_picture_is_golden
}
remove_package() {
    in_root 'apt-get remove -y -q rosette && ! command -v rosette && ! ls /usr/share/applications/rosette.desktop'
}

# The installed program, started from where the PATH finds it, shows the golden picture.
installed_picture_is_golden() {
    in_root 'build/tools/screenshot/rosette-screenshot /tmp/installed.png "$(command -v rosette)" &&
        build/tools/screenshot/rosette-samepng /tmp/installed.png docs/rosette.png'
}

# No command that ran the program may have printed an X error, even where its checks passed:
# the run command and the installed program's screenshots pass on what the program says, and
# the test command fails on it.
no_x_errors() {
    local log status=0 ran=()
    for log in "$logs"/{run-command,install-to-prefix,install-package,test-command}.log; do
        [ -f "$log" ] && ran+=("$log")
    done
    # grep finds a line (0), none (1), or cannot read a log (2): only none passes.
    grep -H -i "X error" "${ran[@]}" || status=$?
    [ "$status" -eq 1 ]
}

failed=0
declare -A result
# Runs one step if the step it needs has passed, and prints its result on one line.
step() {
    local name=$1 needs=$2
    shift 2
    if [ -n "$needs" ] && [ "${result[$needs]:-}" != ok ]; then
        result[$name]=skipped
        printf '%-22s not run: needs %s\n' "$name" "$needs"
        failed=1
        return
    fi
    local start=$SECONDS
    if "$@" >"$logs/$name.log" 2>&1; then
        result[$name]=ok
        printf '%-22s ok (%d s)\n' "$name" $((SECONDS - start))
    else
        result[$name]=failed
        failed=1
        printf '%-22s FAILED (%d s), log: %s\n' "$name" $((SECONDS - start)) "$logs/$name.log"
        tail -n 30 "$logs/$name.log" | sed 's/^/    | /'
    fi
}

name="fresh $release $architecture root"
echo "$name for commit ${commit:0:12} in $root"
step bootstrap "" bootstrap
step mount bootstrap mount_into_root
step clone mount clone
step run-command clone in_root 'scripts/run.sh'
step screenshot-equal run-command compare_screenshot
if [ "$run_command_only" -eq 0 ]; then
    step install-to-prefix run-command install_to_prefix
    step remove-from-prefix install-to-prefix remove_from_prefix
    step install-package remove-from-prefix install_package
    step remove-package install-package remove_package
    step test-command clone in_root 'scripts/test.sh'
fi
step no-x-errors run-command no_x_errors

if [ "$failed" -ne 0 ]; then
    echo "$name: FAILED"
    exit 1
fi
echo "$name: every step passed"

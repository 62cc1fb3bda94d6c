#!/usr/bin/env bash
# Registers QEMU's user-mode emulator with the kernel (binfmt_misc), so that this machine starts
# programs built for another processor as if they were its own, as the Debian package
# qemu-user-static describes the handler:
#   scripts/qemu-binfmt.sh CPU        (CPU: aarch64, ...)
# Does nothing when the handler is registered already. Mounting binfmt_misc and registering need
# root; where either cannot be done, it says why and fails.
set -euo pipefail

cpu=${1:?usage: $0 CPU}
binfmt=/proc/sys/fs/binfmt_misc
handler=$binfmt/qemu-$cpu
conf=/usr/lib/binfmt.d/qemu-$cpu.conf

fail() {
    echo "Cannot let this machine run $cpu programs through QEMU: $*" >&2
    exit 1
}

if [ -e "$handler" ]; then
    grep -q -x enabled "$handler" || fail "the handler $handler is registered but disabled"
    exit 0
fi
[ -f "$conf" ] || fail "$conf was not found: install the Debian package 'qemu-user-static'"
[ "$(id -u)" -eq 0 ] || fail "registering the handler needs root: run this as root, or run: sudo $0 $cpu"
if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" ||
        fail "binfmt_misc cannot be mounted on $binfmt (a container may not be allowed to)"
fi
if [ ! -e "$handler" ]; then
    echo "Registering QEMU's handler for $cpu programs with the kernel ($conf)"
    grep -v '^#' "$conf" >"$binfmt/register" || fail "the kernel refused the handler in $conf"
fi

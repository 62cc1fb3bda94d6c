# Helpers that the platform scripts share; sourced by them, never run on its own.

# Reads a script's arguments, which may be one optional flag and nothing else: sets
# flag_given to true when that flag ($1) was given, to false when there were no arguments.
# Anything else ends the script with its usage line.
read_optional_flag() {
    local flag=$1
    shift
    flag_given=false
    case "$#:${1:-}" in
        0:) ;;
        "1:$flag") flag_given=true ;;
        *) echo "usage: $0 [$flag]" >&2; exit 2 ;;
    esac
}

# Makes sure this machine runs programs of the Debian architecture $1 (arm64, say): where
# arch-test finds that it cannot, neither natively (i386 on amd64) nor through an emulator
# already enabled, enables the handler that Debian's qemu-user-static ships for that processor,
# through binfmt-support. QEMU names the processor as GNU does, but for PowerPC, which it calls
# ppc: the handler for ppc64el's powerpc64le is qemu-ppc64le.
enable_emulator_for() {
    arch-test "$1" >/dev/null 2>&1 && return 0
    local cpu
    cpu=$(dpkg-architecture -a "$1" -q DEB_HOST_GNU_CPU 2>/dev/null)
    update-binfmts --enable "qemu-${cpu/#powerpc/ppc}"
}

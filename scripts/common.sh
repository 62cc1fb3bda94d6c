# Helpers that the platform scripts share; sourced by them, never run on its own.

# Reads a script's arguments, which may be one optional flag and nothing else: sets the variable
# named $1 to true when that flag ($2) was given, to false when there were no arguments.
# Anything else ends the script with its usage line.
#   read_optional_flag VARIABLE FLAG "$@"
read_optional_flag() {
    local variable=$1 flag=$2
    shift 2
    case "$#:${1:-}" in
        0:) printf -v "$variable" false ;;
        "1:$flag") printf -v "$variable" true ;;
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

# The test script of a platform whose program runs on another system (Windows under Wine, the
# web in browsers): builds it with its build script, then runs its own tests (ctest --preset
# PRESET) and the tests that check it from this machine (the workflow DESKTOP_PRESET). With
# --build-only, it stops once everything is built (scripts/repeat.sh builds so).
#   test_platform BUILD_SCRIPT PRESET DESKTOP_PRESET "$@"
test_platform() {
    local build_script=$1 preset=$2 desktop=$3
    shift 3
    local build_only
    read_optional_flag build_only --build-only "$@"
    "$build_script"
    if [ "$build_only" = true ]; then
        cmake --preset "$desktop" >/dev/null
        cmake --build --preset "$desktop"
        return
    fi
    ctest --preset "$preset"
    cmake --workflow --preset "$desktop"
}

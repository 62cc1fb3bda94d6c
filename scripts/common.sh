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

# Enables the handler that Debian's qemu-user-static ships for a foreign processor's programs
# (qemu-aarch64, say), through binfmt-support, where the kernel has it off or not at all.
enable_qemu_handler() {
    grep -q -x enabled "/proc/sys/fs/binfmt_misc/$1" 2>/dev/null || update-binfmts --enable "$1"
}

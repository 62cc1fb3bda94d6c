# Sourced by the package tests: the state of a build's install manifest, the file that lists what
# the user's `cmake --install` wrote.
#   manifest_state BUILD_DIR    prints "absent", or the manifest's SHA-256 and modification time
manifest_state() {
    local manifest=$1/install_manifest.txt
    if [ -e "$manifest" ]; then
        echo "$(sha256sum <"$manifest") $(stat -c %Y.%y "$manifest")"
    else
        echo absent
    fi
}

#!/usr/bin/env bash
# The steps that scripts/fresh-root.sh runs in a fresh root, as mmdebstrap's customize hook: the
# commit is cloned into the root and the README's commands run as root inside it.
#   fresh-root-steps.sh REPOSITORY COMMIT LOGS STEPS ROOT
#     STEPS  readme       GoogleTest installed first, as a C++ developer's machine has it; the run
#                         command; the CMake install; the test command; the README's removal;
#                         the package installed and removed; nothing of the program left in /usr
#            run-command  only the run command and its screenshot
#            cross-ARCH   scripts/test-linux-cross.sh ARCH instead
# Prints one line per step, marked "step", and fails if any step fails; each step's log is kept
# in LOGS. mmdebstrap has mounted what programs inside the root expect, and unmounts it.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 REPOSITORY COMMIT LOGS STEPS ROOT" >&2; exit 2; }
repo=$1 commit=$2 logs=$3 steps=$4 root=$5

# Runs a command as root inside the fresh root, in the clone, with a clean environment but for
# ROSETTE_FRESH_ROOT, which tells the scripts where they are.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb ROSETTE_FRESH_ROOT=1 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/rosette && $1"
}

clone() {
    git clone --quiet --no-hardlinks "$repo" "$root/root/rosette" &&
        git -C "$root/root/rosette" checkout --quiet --detach "$commit"
}

compare_screenshot() {
    in_root 'cmake --build build --target rosette-samepng >/dev/null &&
        build/tools/screenshot/rosette-samepng build/rosette.png tests/golden/rosette.png'
}

# The first way to install, as the README gives it after the run command: cmake --install into
# /usr/local, the program found there on the PATH with the same picture, and removed again.
install_to_prefix() {
    in_root 'cmake --install build --prefix /usr/local && [ "$(command -v rosette)" = /usr/local/bin/rosette ]' &&
        installed_picture_is_golden
}
# Removed as the README says, after the test command has run in between: nothing is left.
remove_from_prefix() {
    in_root 'xargs rm -- <build/install_manifest.txt && rmdir /usr/local/share/doc/rosette && ! command -v rosette' &&
        nothing_left_in /usr/local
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
    in_root 'apt-get remove -y -q rosette && ! command -v rosette' && nothing_left_in /usr
}

# Nothing of the program is left below the folder: no file or folder whose path names it.
nothing_left_in() {
    local left
    left=$(in_root "find $1 -path '*rosette*'")
    [ -z "$left" ] || { echo "left behind after the removal:"; echo "$left"; return 1; }
}

# GoogleTest is installed before anything else, as on many a C++ developer's machine: the run
# command must not try to build the tests, whose other packages it does not install.
install_googletest() {
    in_root 'apt-get update -q && apt-get install -y -q --no-install-recommends libgtest-dev'
}

# The installed program, started from where the PATH finds it, shows the golden picture.
installed_picture_is_golden() {
    in_root 'build/tools/screenshot/rosette-screenshot /tmp/installed.png "$(command -v rosette)" &&
        build/tools/screenshot/rosette-samepng /tmp/installed.png tests/golden/rosette.png'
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
        printf 'step %-22s not run: needs %s\n' "$name" "$needs"
        failed=1
        return
    fi
    local start=$SECONDS
    if "$@" >"$logs/$name.log" 2>&1; then
        result[$name]=ok
        printf 'step %-22s ok (%d s)\n' "$name" $((SECONDS - start))
    else
        result[$name]=failed
        failed=1
        printf 'step %-22s FAILED (%d s), log: %s\n' "$name" $((SECONDS - start)) "$logs/$name.log"
        tail -n 30 "$logs/$name.log" | sed 's/^/step     | /'
    fi
}

step clone "" clone
if [[ $steps == cross-* ]]; then
    step "test-linux-${steps#cross-}" clone in_root "scripts/test-linux-cross.sh ${steps#cross-}"
    # CTest's own log, with each test's output, passed or not, goes with the root's other logs.
    cp "$root/root/rosette/build-linux-${steps#cross-}/Testing/Temporary/LastTest.log" "$logs/" 2>/dev/null || true
    exit "$failed"
fi
if [ "$steps" = readme ]; then
    step googletest-first clone install_googletest
fi
step run-command clone in_root 'scripts/run.sh'
step screenshot-equal run-command compare_screenshot
if [ "$steps" = readme ]; then
    step install-to-prefix run-command install_to_prefix
    step test-command clone in_root 'scripts/test.sh'
    step remove-from-prefix install-to-prefix remove_from_prefix
    step install-package remove-from-prefix install_package
    step remove-package install-package remove_package
fi
step no-x-errors run-command no_x_errors
exit "$failed"

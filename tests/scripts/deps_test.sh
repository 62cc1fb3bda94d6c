#!/usr/bin/env bash
# scripts/deps.sh installs only what is missing: on a machine that has everything an option names,
# it neither installs nor refreshes anything. Runs deps.sh with each option given (an empty one for
# none) beside a stand-in apt-get that records its calls and fails, and fails if any was made.
#   tests/scripts/deps_test.sh OPTIONS...   each OPTIONS one or more options of deps.sh, "" for none
set -euo pipefail
deps=$(cd "$(dirname "$0")/../.." && pwd)/scripts/deps.sh

stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
printf '#!/bin/sh\necho "apt-get $*" >>"%s/calls"\nexit 1\n' "$stand_in" >"$stand_in/apt-get"
chmod +x "$stand_in/apt-get"
for option in "$@"; do
    status=0
    # shellcheck disable=SC2086 # an empty option stands for none
    PATH="$stand_in:$PATH" "$deps" $option || status=$?
    if [ -e "$stand_in/calls" ]; then
        echo "FAILED: deps.sh ${option:-(no option)} would install or refresh packages that are present:" >&2
        cat "$stand_in/calls" >&2
        exit 1
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAILED: deps.sh ${option:-(no option)} failed (status $status) on a machine that has all it needs" >&2
        exit 1
    fi
    echo "deps.sh ${option:-(no option)}: everything present, nothing to install or refresh"
done

#!/usr/bin/env bash
# Static checks: every C++ file formatted as .clang-format says, and clang-tidy clean, in the
# checks that .clang-tidy names, on the program's own code that the build compiles: src/, and the
# platform layer of this system in platform/ (the web's and Windows' are compiled only by their
# own builds). Needs a configured build directory for its compile commands.
#   scripts/check.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find src tests tools platform -name '*.cpp' -o -name '*.h')
fi
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"

mapfile -t own < <(sed -n "s#^ *\"file\": *\"$PWD/\(\(src\|platform\)/[^\"]*\.cpp\)\".*#\1#p" \
    "$build/compile_commands.json" | sort -u)
if ! report=$(clang-tidy -p "$build" --quiet "${own[@]}" 2>&1); then
    grep -v 'warnings generated' <<<"$report"
    exit 1
fi
# Warnings of checks that .clang-tidy does not name (a newer clang-tidy's) are advice only.
if grep -q ': warning: ' <<<"$report"; then
    echo "clang-tidy advises, in checks that .clang-tidy does not name:"
    grep ': warning: ' <<<"$report" | sed 's/^/    /'
fi
echo "clang-tidy: the checks that .clang-tidy names pass on ${#own[@]} files of src/ and platform/: ${own[*]}"

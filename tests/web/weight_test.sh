#!/usr/bin/env bash
# The page's weight as a browser fetches it from a server that sends the compressed copies: the
# .gz of rosette.html, rosette.js and rosette.wasm together at most BUDGET bytes. Each copy must
# also be the gzip of its file as it stands now, so that a server never sends a stale page.
#   tests/web/weight_test.sh BUILD_WEB BUDGET
set -euo pipefail
build=$1
budget=$2

total=0
sizes=()
for file in rosette.html rosette.js rosette.wasm; do
    [ -f "$build/$file.gz" ] || { echo "FAILED: $build/$file.gz is missing" >&2; exit 1; }
    if ! gzip -dc "$build/$file.gz" | cmp -s - "$build/$file"; then
        echo "FAILED: $file.gz is not the gzip of $file as it stands" >&2
        exit 1
    fi
    size=$(stat -c %s "$build/$file.gz")
    sizes+=("$file.gz $size")
    total=$((total + size))
done
echo "the page with gzip: ${sizes[*]}; together $total bytes, budget $budget"
if [ "$total" -gt "$budget" ]; then
    echo "FAILED: the page weighs $total bytes with gzip, over its budget of $budget by $((total - budget))" >&2
    exit 1
fi

#!/usr/bin/env bash
# The page's weight as a browser fetches it from a server that sends the compressed copy: one file,
# rosette.html.gz, at most BUDGET bytes. The copy must be the gzip of the page as it stands now,
# so that a server never sends a stale page, and the page must load nothing else: no src or href
# but data: URLs and its icon, rosette-icon.png, which the browser fetches for its tab once the
# page is shown, and which is not weighed.
#   tests/web/weight_test.sh BUILD_WEB BUDGET
set -euo pipefail
build=$1
budget=$2

page=$build/rosette.html
[ -f "$page.gz" ] || { echo "FAILED: $page.gz is missing" >&2; exit 1; }
if ! gzip -dc "$page.gz" | cmp -s - "$page"; then
    echo "FAILED: rosette.html.gz is not the gzip of rosette.html as it stands" >&2
    exit 1
fi
others=$(grep -oE '(src|href)="[^"]*"' "$page" | grep -vE '="(data:[^"]*|rosette-icon\.png)"' || true)
if [ -n "$others" ]; then
    echo "FAILED: the page loads other files: $others" >&2
    exit 1
fi
size=$(stat -c %s "$page.gz")
echo "the page with gzip: rosette.html.gz $size bytes, budget $budget (its icon: $(stat -c %s "$build/rosette-icon.png") bytes)"
if [ "$size" -gt "$budget" ]; then
    echo "FAILED: the page weighs $size bytes with gzip, over its budget of $budget by $((size - budget))" >&2
    exit 1
fi

#!/usr/bin/env bash
# The program's icons (packaging/icons/) are exactly what rosette-icon cuts from the golden
# picture, tests/golden/rosette.png: the PNG files at each size, and the Windows icon packed from them.
# Where they are not, the picture or the tool has changed without the icons being cut anew.
#   tests/linux/icons_test.sh ROSETTE_ICON SOURCE_DIR
set -euo pipefail
tool=$1
icons=$2/packaging/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for size in 48 128 256; do
    "$tool" "$2/tests/golden/rosette.png" "$size" "$work/rosette-$size.png"
    cmp "$work/rosette-$size.png" "$icons/rosette-$size.png" || failed=1
done
"$tool" --ico "$work/rosette.ico" "$work"/rosette-{48,128,256}.png
cmp "$work/rosette.ico" "$icons/rosette.ico" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "FAILED: packaging/icons/ is not what rosette-icon cuts from tests/golden/rosette.png; cut them anew:" >&2
    echo "  for s in 48 128 256; do build/tools/icon/rosette-icon tests/golden/rosette.png \$s packaging/icons/rosette-\$s.png; done" >&2
    echo "  build/tools/icon/rosette-icon --ico packaging/icons/rosette.ico packaging/icons/rosette-{48,128,256}.png" >&2
    exit 1
fi
echo "packaging/icons/ holds what rosette-icon cuts from tests/golden/rosette.png"

#!/usr/bin/env bash
# The program's icons (packaging/icons/) are what tools/icon/cut-icons.sh cuts from the golden
# picture, tests/golden/rosette.png: each PNG icon pixel for pixel, within one level in 255 on each
# channel, for ImageMagick 6 and 7 may round the averages apart; and the Windows icon holds
# exactly those PNG files. Where they are not, the picture has changed without the icons being cut anew.
#   tests/linux/icons_test.sh SOURCE_DIR
set -euo pipefail
source=$1
icons=$source/packaging/icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cut" "$work/packed"
"$source/tools/icon/cut-icons.sh" "$source/tests/golden/rosette.png" "$work/cut"
magick=$(command -v magick || command -v convert)

# The largest difference of two pictures' channels at each pixel, then OPTIONS... applied to it.
channel_differences() {
    "$magick" "$1" "$2" -compose difference -composite -separate -evaluate-sequence max "${@:3}"
}

# How many pixels of two pictures differ by more than one level in some channel, and by how much at most.
differences() {
    local count largest
    count=$(channel_differences "$1" "$2" -threshold 0.6% -format '%[fx:round(mean*w*h)]' info:)
    largest=$(channel_differences "$1" "$2" -format '%[fx:round(maxima*255)]' info:)
    echo "$count $largest"
}

failed=0
for size in 48 128 256; do
    read -r count largest < <(differences "$work/cut/rosette-$size.png" "$icons/rosette-$size.png")
    if [ "$count" -ne 0 ]; then
        echo "FAILED: packaging/icons/rosette-$size.png: $count pixels differ from the cut icon by more than 1 level, by up to $largest" >&2
        failed=1
    fi
done
# The Windows icon: the three PNG files as they are, smallest first.
icotool --extract --output="$work/packed" "$icons/rosette.ico"
index=1
for size in 48 128 256; do
    if ! cmp -s "$work/packed/rosette_${index}_${size}x${size}x24.png" "$icons/rosette-$size.png"; then
        echo "FAILED: image $index of packaging/icons/rosette.ico is not packaging/icons/rosette-$size.png" >&2
        failed=1
    fi
    index=$((index + 1))
done
if [ "$(icotool --list "$icons/rosette.ico" | wc -l)" -ne 3 ]; then
    echo "FAILED: packaging/icons/rosette.ico holds other images than the three PNG icons:" >&2
    icotool --list "$icons/rosette.ico" >&2
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "Cut them anew: tools/icon/cut-icons.sh tests/golden/rosette.png packaging/icons" >&2
    exit 1
fi
echo "packaging/icons/ holds what tools/icon/cut-icons.sh cuts from tests/golden/rosette.png"

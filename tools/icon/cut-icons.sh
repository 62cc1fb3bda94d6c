#!/usr/bin/env bash
# Cuts the program's icons from its golden picture with ImageMagick, and packs the Windows icon
# from them with icoutils:
#   tools/icon/cut-icons.sh GOLDEN.png DIRECTORY
# writes DIRECTORY/rosette-48.png, -128.png and -256.png and DIRECTORY/rosette.ico. Each icon is
# the square around the rosette's grey points, a tenth larger than the figure, on white, scaled
# down by averaging the pixels each icon pixel covers.
set -euo pipefail
golden=${1:?usage: $0 GOLDEN.png DIRECTORY}
directory=${2:?usage: $0 GOLDEN.png DIRECTORY}
# ImageMagick 7 (Debian 13) names its command magick; ImageMagick 6 (Debian 12) convert.
magick=$(command -v magick || command -v convert) || {
    echo "ImageMagick is missing: install the package imagemagick" >&2
    exit 1
}
command -v icotool >/dev/null || {
    echo "icotool is missing: install the package icoutils" >&2
    exit 1
}

read -r width height < <("$magick" "$golden" -trim -format '%w %h\n' info:)
side=$(((width > height ? width : height) * 11 / 10))
for size in 48 128 256; do
    "$magick" "$golden" -trim +repage -gravity center -background white -extent "${side}x$side" \
        -scale "${size}x$size" -strip -define png:exclude-chunks=date,time "PNG24:$directory/rosette-$size.png"
done
icotool --create --raw="$directory/rosette-48.png" --raw="$directory/rosette-128.png" \
    --raw="$directory/rosette-256.png" --output="$directory/rosette.ico"

#!/usr/bin/env bash
# Writes build/artwork/contact-sheet.png: every image of Resources/Images on a checkerboard (so its
# transparency shows), small ones at twice their size, large ones scaled to fit a 320-pixel tile, with its name and its stored pixel size.
set -euo pipefail

cd "$(dirname "$0")/../.."

font=Resources/Fonts/MontserratMedium.ttf
tiles=$(mktemp -d)
trap 'rm -rf "$tiles"' EXIT

shopt -s nullglob
images=(Resources/Images/*.png)
if [ ${#images[@]} -eq 0 ]; then
    echo "contact sheet: no images under Resources/Images" >&2
    exit 1
fi

n=0
for image in "${images[@]}"; do
    name=$(basename "$image" .png)
    size=$(identify -format '%wx%h' "$image")
    n=$((n + 1))
    tile=$(printf '%s/%03d.png' "$tiles" "$n")
    # Small pictures at twice their size so their detail shows; large ones shrunk to the tile.
    if [ "$(identify -format '%[fx:w<=160 && h<=160]' "$image")" = 1 ]; then
        convert "$image" -filter point -resize 200% "$tiles/scaled.png"
    else
        convert "$image" -resize '320x320>' "$tiles/scaled.png"
    fi
    scaled=$(identify -format '%wx%h' "$tiles/scaled.png")
    convert -size "$scaled" tile:pattern:checkerboard "$tiles/scaled.png" -compose over -composite \
        -background '#202020' -gravity center -extent 336x336 \
        +size -fill white -font "$font" -pointsize 13 label:"${name}_png  ${size/x/ x }" -append \
        "$tile"
done

montage "$tiles"/[0-9]*.png -background '#202020' -geometry +6+6 -tile 6x build/artwork/contact-sheet.png
echo "contact sheet: ${#images[@]} images -> build/artwork/contact-sheet.png"

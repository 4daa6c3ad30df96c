#!/usr/bin/env bash
# Re-renders every image of the editor from the scene sources under tools/artwork/, then writes a
# contact sheet of all of them and the whole editor over each page. Each page folder holds a
# render.sh that writes its PNGs into Resources/Images/ and its composite into build/artwork/; they
# run in sorted order.
#
# Usage: tools/render_artwork.sh [page ...]   (no page: all of them; the contact sheet always)
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)

# POV-Ray renders the scenes, ImageMagick composes and checks, optipng shrinks the PNGs losslessly;
# fontforge merges the fonts' overlapping outlines for the amp and pedal legends.
packages=(povray imagemagick optipng python3-fontforge)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p Resources/Images build/artwork

pages=()
if [ $# -gt 0 ]; then
    for p in "$@"; do pages+=("tools/artwork/$p/render.sh"); done
else
    while IFS= read -r script; do pages+=("$script"); done < <(ls tools/artwork/*/render.sh | LC_ALL=C sort)
fi

start=$(date +%s)
for script in "${pages[@]}"; do
    page=$(basename "$(dirname "$script")")
    page_start=$(date +%s)
    echo "== $page"
    "$root/$script"
    echo "== $page: $(( $(date +%s) - page_start )) s"
done

tools/artwork/contact_sheet.sh

# The whole editor per page: the top bar's composite over each page's, as the editor stacks them
# (the top bar is 144 pixels tall, the page 992 x 576 below it).
if [ -f build/artwork/topbar-composite.png ]; then
    for composite in build/artwork/*-composite.png; do
        page=$(basename "$composite" -composite.png)
        [ "$page" = topbar ] && continue
        convert build/artwork/topbar-composite.png -crop 992x144+0+0 +repage "$composite" -append \
            "build/artwork/editor-$page.png"
    done
fi

total=$(du -cb Resources/Images/*.png | tail -1 | cut -f1)
count=$(ls Resources/Images/*.png | wc -l)
echo "== $count images, $total bytes, $(( $(date +%s) - start )) s"

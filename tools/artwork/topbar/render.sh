#!/usr/bin/env bash
# Renders the top bar's pictures (the editor background, the logo, the tuner icon, the eight tab
# icons) into Resources/Images/ and writes build/artwork/topbar-composite.png.
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/artwork/common/render-lib.sh

here=tools/artwork/topbar
img=Resources/Images

masks=build/artwork/masks
legend_mask $masks/topbar-VORTANE.png Resources/Fonts/JostBlack.ttf 12 120 21 "VORTANE" '#9c9c98'
# The logo's letters, blurred a little so the height field raised from them has rounded shoulders.
legend_mask $masks/topbar-logo.png Resources/Fonts/JostBlack.ttf 52 189 64 "zelvox"
convert $masks/topbar-logo.png -background black -alpha remove -alpha off -blur 0x3 -colorspace gray $masks/topbar-logo-height.png

pov $here/background.pov $img/VOR_Z0_BG.png 1488 1080
pov $here/logo.pov $img/zelvox_logo.png 189 64 +UA
pov $here/tuner.pov $img/TUNER_ICON.png 60 60 +UA

kinds=(PED AMP CAB SFX)
widths=(72 96 72 96)
for k in 0 1 2 3; do
    pov $here/icons.pov "$img/VOR_ICON_${kinds[$k]}_ON.png" "${widths[$k]}" 48 +UA Declare=Kind=$k Declare=Lit=1
    pov $here/icons.pov "$img/VOR_ICON_${kinds[$k]}_OFF.png" "${widths[$k]}" 48 +UA Declare=Kind=$k Declare=Lit=0
done

check_size $img/VOR_Z0_BG.png 1488 1080
check_size $img/zelvox_logo.png 189 64
check_size $img/TUNER_ICON.png 60 60
for k in 0 1 2 3; do
    for s in ON OFF; do check_size "$img/VOR_ICON_${kinds[$k]}_$s.png" "${widths[$k]}" 48; done
done

palette $img/VOR_Z0_BG.png
optimise $img/VOR_Z0_BG.png $img/zelvox_logo.png $img/TUNER_ICON.png $img/VOR_ICON_*_ON.png $img/VOR_ICON_*_OFF.png

# The composite: the top bar at the editor's drawn size with the pictures the editor lays over its
# background (the logo over the info area, the tuner icon centred on TUNER, the tab icons on, the
# selected-tab dot over the amps tab), plus flat stand-ins for what the code draws itself (knobs,
# meters, preset bar, TUNER and MO buttons), so the proportions can be judged.
convert $img/VOR_Z0_BG.png -filter Lanczos -resize 992x720\! \
    -fill '#383838' -stroke none \
    -draw "roundrectangle 272,88 719,127 12,12" \
    -draw "roundrectangle 736,88 775,127 12,12" -draw "roundrectangle 784,88 823,127 12,12" \
    -fill '#2d2d2d' -draw "roundrectangle 48,40 55,127 3,3" -draw "roundrectangle 936,40 943,127 3,3" \
    -fill none -stroke '#5a5a5a' -strokewidth 3 \
    -draw "arc 76.5,38.5 155.5,117.5 135,405" -draw "arc 172.5,38.5 251.5,117.5 135,405" -draw "arc 844.5,38.5 923.5,117.5 135,405" \
    -stroke none -fill '#383838' \
    -draw "circle 116,78 146.6,78" -draw "circle 212,78 242.6,78" -draw "circle 884,78 914.6,78" \
    -fill white -draw "circle 448,28 452,28" \
    -font Resources/Fonts/MontserratMedium.ttf -pointsize 18 -fill white \
    -draw "text 88,128 'INPUT'" -draw "text 186,128 'GATE'" -draw "text 848,128 'OUTPUT'" \
    \( -size 40x40 -background none -fill white -font Resources/Fonts/MontserratMedium.ttf -pointsize 21 \
        -gravity center label:MO \) -gravity NorthWest -geometry +784+88 -composite \
    \( $img/zelvox_logo.png -filter Lanczos -resize 88x29\! \) -geometry +736+40 -composite \
    \( $img/TUNER_ICON.png -filter Lanczos -resize 24x24\! \) -geometry +744+96 -composite \
    \( $img/VOR_ICON_PED_ON.png -filter Lanczos -resize 48x32\! \) -geometry +336+40 -composite \
    \( $img/VOR_ICON_AMP_ON.png -filter Lanczos -resize 64x32\! \) -geometry +416+40 -composite \
    \( $img/VOR_ICON_CAB_ON.png -filter Lanczos -resize 48x32\! \) -geometry +512+40 -composite \
    \( $img/VOR_ICON_SFX_ON.png -filter Lanczos -resize 64x32\! \) -geometry +592+40 -composite \
    build/artwork/topbar-composite.png

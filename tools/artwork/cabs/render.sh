#!/usr/bin/env bash
# Renders the cabs page's pictures (the page background, the EQ and UNMUD LEDs lit, the four fader
# caps) into Resources/Images/ and writes build/artwork/cabs-composite.png.
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/artwork/common/render-lib.sh

here=tools/artwork/cabs
img=Resources/Images

masks=build/artwork/masks
legend_mask $masks/cabs-CAB1.png Resources/Fonts/MontserratBold.ttf 15 100 20 "CAB 1" '#a8a8a4'
legend_mask $masks/cabs-CAB2.png Resources/Fonts/MontserratBold.ttf 15 100 20 "CAB 2" '#a8a8a4'
legend_mask $masks/cabs-EQ.png Resources/Fonts/MontserratBold.ttf 15 80 44 "EQ" '#e2e2e0'
legend_mask $masks/cabs-UNMUD.png Resources/Fonts/MontserratBold.ttf 15 80 44 "UNMUD" '#e2e2e0'

pov $here/page.pov $img/CAB_BG.png 1984 1152

# The lit switches: the same scene framed on the switch's rectangle at the same scale, rendered with
# the LED on and off; the overlay keeps what the light changed.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
crop_eq=(Declare=CropX=345 Declare=CropY=287 Declare=CropW=112 Declare=CropH=96)
crop_unmud=(Declare=CropX=544 Declare=CropY=287 Declare=CropW=112 Declare=CropH=96)
pov $here/page.pov "$tmp/eq_on.png" 224 192 Declare=EqLit=1 "${crop_eq[@]}"
pov $here/page.pov "$tmp/eq_off.png" 224 192 "${crop_eq[@]}"
pov $here/page.pov "$tmp/unmud_on.png" 224 192 Declare=UnmudLit=1 "${crop_unmud[@]}"
pov $here/page.pov "$tmp/unmud_off.png" 224 192 "${crop_unmud[@]}"
lit_overlay "$tmp/eq_on.png" "$tmp/eq_off.png" $img/CAB_EQLED_ON.png
lit_overlay "$tmp/unmud_on.png" "$tmp/unmud_off.png" $img/CAB_KESTLLED_ON.png

pov $here/cap.pov $img/CAB_SLIDER_GREEN.png 300 300 +UA Declare=Colour=0 Declare=Lit=1
pov $here/cap.pov $img/CAB_SLIDER_WHITE.png 300 300 +UA Declare=Colour=1 Declare=Lit=1
pov $here/cap.pov $img/CAB_SLIDER_PINK.png 300 300 +UA Declare=Colour=2 Declare=Lit=1
pov $here/cap.pov $img/CAB_SLIDER_OFF.png 300 300 +UA Declare=Colour=0 Declare=Lit=0

check_size $img/CAB_BG.png 1984 1152
check_size $img/CAB_EQLED_ON.png 224 192
check_size $img/CAB_KESTLLED_ON.png 224 192
for c in GREEN WHITE PINK OFF; do check_size $img/CAB_SLIDER_$c.png 300 300; done

palette $img/CAB_BG.png
optimise $img/CAB_BG.png $img/CAB_EQLED_ON.png $img/CAB_KESTLLED_ON.png $img/CAB_SLIDER_*.png

# The composite: the page at its drawn size (992 x 576) with the lit LEDs and the caps in colour at
# a spread of positions, plus flat stand-ins for what the code draws itself (selectors, RANDO's
# text, knobs, power and phase buttons, the blend and ROOM bars, the captions).
font=Resources/Fonts/MontserratMedium.ttf
bars=(112 192 272 344 416 496 576 648 720 800 880)
caps=(GREEN WHITE WHITE WHITE WHITE WHITE WHITE WHITE WHITE GREEN PINK)
names=("HPF" "60 Hz" "125 Hz" "250 Hz" "500 Hz" "1 kHz" "2 kHz" "4 kHz" "8 kHz" "LPF" "UNMUD")
positions=(0.15 0.6 0.55 0.5 0.45 0.5 0.58 0.62 0.52 0.9 0.35)

labels=()
text ()  # text X Y W H STRING: centred white Montserrat Medium 18 in a rectangle
{
    labels+=("(" -size "${3}x$(( $4 + 8 ))" -background none -fill white -font "$font" -pointsize 18
        -gravity center "label:$5" ")" -gravity NorthWest -geometry "+$1+$(( $2 - 4 ))" -composite)
}

args=()
for i in "${!bars[@]}"; do
    x=${bars[$i]}
    y=$(awk -v p="${positions[$i]}" 'BEGIN { printf "%d", 240 - p * 176 + 0.5 }')
    args+=("(" "$img/CAB_SLIDER_${caps[$i]}.png" -filter Lanczos -resize 96x96 ")" -geometry "+$(( x - 48 ))+$(( y - 48 ))" -composite)
done
args+=("(" "$img/CAB_EQLED_ON.png" -resize 112x96 ")" -geometry +345+287 -composite)
args+=("(" "$img/CAB_KESTLLED_ON.png" -resize 112x96 ")" -geometry +544+287 -composite)

draw=(-fill '#383838' -stroke none
    -draw "roundrectangle 48,392 431,431 12,12" -draw "roundrectangle 560,392 943,431 12,12"
    -draw "roundrectangle 184,456 223,495 12,12" -draw "roundrectangle 240,456 279,495 12,12"
    -draw "roundrectangle 696,456 735,495 12,12" -draw "roundrectangle 752,456 791,495 12,12"
    -fill '#2d2d2d' -draw "roundrectangle 400,473 591,476 2,2" -draw "roundrectangle 400,521 591,524 2,2"
    -fill white -draw "roundrectangle 400,521 467,524 2,2"
    -draw "circle 496,475 504,475" -draw "circle 467,523 475,523"
    -fill none -stroke '#5a5a5a' -strokewidth 2.5)
for cx in 136 328 648 840; do
    draw+=(-draw "arc $(( cx - 28 )),452 $(( cx + 28 )),508 135,405")
done
draw+=(-stroke none -fill '#383838')
for cx in 136 328 648 840; do
    draw+=(-draw "circle $cx,480 $(( cx + 21 )),480")
done

for i in "${!bars[@]}"; do text $(( ${bars[$i]} - 56 )) 244 112 16 "${names[$i]}"; done
text 48 392 384 40 "COBALT I"; text 560 392 384 40 "STEEL II"; text 448 392 96 40 "RANDO"
text 184 456 40 40 "ON"; text 240 456 40 40 "PH"; text 696 456 40 40 "ON"; text 752 456 40 40 "PH"
text 88 512 96 16 "VOL"; text 280 512 96 16 "DELAY"; text 600 512 96 16 "VOL"; text 792 512 96 16 "DELAY"
text 400 486 192 24 "50% / 50%"; text 400 534 192 24 "ROOM"

convert $img/CAB_BG.png -filter Lanczos -resize 992x576\! "${args[@]}" "${draw[@]}" "${labels[@]}" \
    build/artwork/cabs-composite.png

#!/usr/bin/env bash
# Renders the amp page: both heads' backgrounds, the lamp overlays, the knob
# faces and the channel icons into Resources/Images/, and the page composites
# build/artwork/amp-composite.png (7170) and amp-777-composite.png, with a sheet
# of all four lamp states in build/artwork/amp-variants.png.
source "$(dirname "${BASH_SOURCE[0]}")/pov.sh"
pov_stage tools/artwork/amp
A=tools/artwork/amp
IMG=Resources/Images
T="$STAGE"

# page rectangle (x y w h) as POV-Ray declarations for a crop render
rect() { echo "Declare=CamX=$1 Declare=CamY=$2 Declare=CamW=$3 Declare=CamH=$4"; }

# 7170 head: power lamp and standby lamp over their switches at (768, 304, 144, 112)
# 777 head: pilot lamp over the power switch at (832, 240, 128, 160)
job pov amp.pov $IMG/VOR_AMP_6505_BG.png 1984 1152 Declare=Head=1 Declare=Lamp=0
job pov amp.pov $IMG/VOR_AMP_KLEAN_BG.png 1984 1152 Declare=Head=0 Declare=Lamp=0
job pov amp.pov $T/p1.png 288 224 Declare=Head=1 Declare=Lamp=1 $(rect 768 304 144 112)
job pov amp.pov $T/p2.png 288 224 Declare=Head=1 Declare=Lamp=2 $(rect 768 304 144 112)
job pov amp.pov $T/k1.png 256 320 Declare=Head=0 Declare=Lamp=1 $(rect 832 240 128 160)
job pov amp.pov $IMG/VOR_AMP_6505_KNOB.png 72 72 Declare=Head=1 Declare=Mode=1 +UA
job pov amp.pov $IMG/VOR_AMP_KLEAN_KNOB.png 72 72 Declare=Head=0 Declare=Mode=1 +UA
job pov amp.pov $IMG/VOR_7170_ICON.png 120 60 Declare=Head=1 Declare=Mode=2 +UA
job pov amp.pov $IMG/VOR_KLEAN_ICON.png 120 60 Declare=Head=0 Declare=Mode=2 +UA
jobs_done
for f in p1 p2 k1; do [ -f $T/$f.png ] || { echo "missing render $f" >&2; exit 1; }; done

# backgrounds: 128-colour palette without dithering; the textures hide any banding
for f in VOR_AMP_6505_BG VOR_AMP_KLEAN_BG; do
    convert $IMG/$f.png +dither -colors 128 PNG8:$IMG/$f.png
done

# The overlays turn the background as stored (after its palette) into the other state, so they
# also cover the palette's small departures from the render where the two states differ: a
# shadow of the other position leaves no trace.
crop() { convert "$IMG/$1.png" -crop "$(( 2 * $4 ))x$(( 2 * $5 ))+$(( 2 * $2 ))+$(( 2 * $3 ))" +repage \
    -alpha off -define png:color-type=2 "$6"; }
crop VOR_AMP_6505_BG 768 304 144 112 $T/p0q.png
crop VOR_AMP_KLEAN_BG 832 240 128 160 $T/k0q.png
/usr/bin/python3 $A/overlay.py $T/p0q.png $T/p1.png $IMG/VOR_6505_POWER_ON.png
/usr/bin/python3 $A/overlay.py $T/p0q.png $T/p2.png $IMG/VOR_6505_ALL_ON.png
/usr/bin/python3 $A/overlay.py $T/k0q.png $T/k1.png $IMG/VOR_AMP_KLEAN_LED.png

for f in VOR_AMP_6505_BG VOR_AMP_KLEAN_BG VOR_AMP_6505_KNOB VOR_AMP_KLEAN_KNOB VOR_7170_ICON \
         VOR_KLEAN_ICON VOR_6505_POWER_ON VOR_6505_ALL_ON VOR_AMP_KLEAN_LED; do
    optipng -quiet -o2 -strip all $IMG/$f.png
done

# Composite: the page as the editor draws it, at 992 x 576, four states:
# 7170 playing, 7170 in standby (amp bypassed), 777 playing, 777 bypassed.
page() { # out background lamp lampx lampy lampw lamph knob row-y icon knob-x...
    local out=$1 bg=$2 lamp=$3 lx=$4 ly=$5 lw=$6 lh=$7 knob=$8 ky=$9 icon=${10}
    shift 10
    local args=("$IMG/$bg.png" -resize 992x576!)
    if [ "$lamp" != none ]; then
        args+=(\( "$IMG/$lamp.png" -resize "${lw}x${lh}!" \) -geometry "+$lx+$ly" -composite)
    fi
    for kx in "$@"; do
        args+=(\( "$IMG/$knob.png" -resize 48x48! \) -geometry "+$kx+$ky" -composite)
    done
    args+=(\( "$IMG/$icon.png" -resize 80x40! \) -geometry +864+516 -composite "$out")
    convert "${args[@]}"
}
K7170="208 272 336 400 464 528 592 656 720"
K777="136 208 288 360 432 528 600 688 776"
page $T/c1.png VOR_AMP_6505_BG VOR_6505_ALL_ON 768 304 144 112 VOR_AMP_6505_KNOB 352 VOR_KLEAN_ICON $K7170
page $T/c2.png VOR_AMP_6505_BG VOR_6505_POWER_ON 768 304 144 112 VOR_AMP_6505_KNOB 352 VOR_KLEAN_ICON $K7170
page $T/c3.png VOR_AMP_KLEAN_BG VOR_AMP_KLEAN_LED 832 240 128 160 VOR_AMP_KLEAN_KNOB 336 VOR_7170_ICON $K777
page $T/c4.png VOR_AMP_KLEAN_BG none 0 0 0 0 VOR_AMP_KLEAN_KNOB 336 VOR_7170_ICON $K777
# The page composites are the editor's 992 x 576 page: the 7170 head playing,
# and the 777 head playing; the variants sheet shows all four states.
cp $T/c1.png build/artwork/amp-composite.png
cp $T/c3.png build/artwork/amp-777-composite.png
montage -font Resources/Fonts/MontserratMedium.ttf -pointsize 14 -fill white -background '#202020' -geometry +8+8 -tile 2x2 \
    -label '7170, amp on (ALL_ON)' $T/c1.png -label '7170, amp bypassed (POWER_ON)' $T/c2.png \
    -label '777, amp on (KLEAN_LED)' $T/c3.png -label '777, amp bypassed' $T/c4.png \
    build/artwork/amp-variants.png
echo "amp page: $(ls $IMG/VOR_AMP_* $IMG/VOR_6505_* $IMG/VOR_7170_ICON.png $IMG/VOR_KLEAN_ICON.png | wc -l) images"

#!/usr/bin/env bash
# Renders the pedals page: the board with the three pedals, the knob marks,
# the lit LEDs, the pressed footswitches and the DIDOV mode switch into
# Resources/Images/, and the page composites build/artwork/pedals-composite.png
# (every pedal on) and pedals-pressed-composite.png (footswitches held down),
# both in build/artwork/pedals-variants.png.
source "$(dirname "${BASH_SOURCE[0]}")/../amp/pov.sh"
pov_stage tools/artwork/amp tools/artwork/pedals
A=tools/artwork/amp
IMG=Resources/Images
T="$STAGE"

rect() { echo "Declare=CamX=$1 Declare=CamY=$2 Declare=CamW=$3 Declare=CamH=$4"; }
# name x y w h: the drawn rectangles of the overlays on the page
LEDS="VOR_PEDALS_CMP_LED 88 400 56 64
VOR_PEDALS_OD_LED 464 152 64 64
VOR_PEDALS_S_LED 784 256 80 80"
TOGGLES="VOR_PEDALS_CMP_TOGGLE 144 240 48 48
VOR_PEDALS_OD_TOGGLE 480 384 48 48
VOR_PEDALS_S_TOGGLE 800 320 48 48"
SWITCH="VOR_PEDALS_OD_SWITCH 472 304 48 48"

job pov pedals.pov $IMG/VOR_PEDALS_BG.png 1984 1152
while read -r n x y w h; do
    job pov pedals.pov $T/$n-0.png $((2 * w)) $((2 * h)) $(rect $x $y $w $h)
    job pov pedals.pov $T/$n-1.png $((2 * w)) $((2 * h)) Declare=Lit=1 $(rect $x $y $w $h)
done <<< "$LEDS"
while read -r n x y w h; do
    job pov pedals.pov $T/$n-0.png $((2 * w)) $((2 * h)) $(rect $x $y $w $h)
    job pov pedals.pov $T/$n-1.png $((2 * w)) $((2 * h)) Declare=Pressed=1 $(rect $x $y $w $h)
done <<< "$TOGGLES"
read -r n x y w h <<< "$SWITCH"
job pov pedals.pov $T/$n-0.png $((2 * w)) $((2 * h)) $(rect $x $y $w $h)
job pov pedals.pov $T/$n-1.png $((2 * w)) $((2 * h)) Declare=Modern=1 $(rect $x $y $w $h)
job pov pedals.pov $IMG/VOR_PEDALS_CMP_KNOB.png 121 121 Declare=Mode=1 Declare=Face=0 +UA
job pov pedals.pov $IMG/VOR_PEDALS_OD_KNOB.png 121 121 Declare=Mode=1 Declare=Face=1 +UA
job pov pedals.pov $IMG/VOR_PEDALS_S_KNOB.png 121 121 Declare=Mode=1 Declare=Face=2 +UA
jobs_done

OUT=(VOR_PEDALS_BG VOR_PEDALS_CMP_KNOB VOR_PEDALS_OD_KNOB VOR_PEDALS_S_KNOB)
while read -r n x y w h; do
    [ -f $T/$n-0.png ] && [ -f $T/$n-1.png ] || { echo "missing render of $n" >&2; exit 1; }
    /usr/bin/python3 $A/overlay.py $T/$n-0.png $T/$n-1.png $IMG/$n.png
    OUT+=($n)
done <<< "$LEDS
$TOGGLES
$SWITCH"
for f in "${OUT[@]}"; do
    [ -f $IMG/$f.png ] || { echo "missing $f" >&2; exit 1; }
    case $f in
        *_BG) # backgrounds: 128-colour palette without dithering; the textures hide any banding
            convert $IMG/$f.png +dither -colors 128 PNG8:$IMG/$f.png ;;
    esac
    optipng -quiet -o2 -strip all $IMG/$f.png
done

# Composite at 992 x 576: every pedal on with the mode switch on MODERN and
# the knobs at their defaults (straight up); below, every footswitch held
# down, the switch on VINTAGE and the knobs turned, which shows that the
# marks turn about the knob centres.
KNOBS="VOR_PEDALS_CMP_KNOB 80 128
VOR_PEDALS_CMP_KNOB 176 128
VOR_PEDALS_OD_KNOB 400 80
VOR_PEDALS_OD_KNOB 512 80
VOR_PEDALS_OD_KNOB 400 192
VOR_PEDALS_OD_KNOB 512 192
VOR_PEDALS_S_KNOB 720 80
VOR_PEDALS_S_KNOB 848 80
VOR_PEDALS_S_KNOB 784 160"
over() { echo "( $IMG/$1.png -resize $4x$5! ) -geometry +$2+$3 -composite"; }
a=($IMG/VOR_PEDALS_BG.png -resize 992x576!)
b=("${a[@]}")
i=0
while read -r n x y; do
    a+=($(over $n $x $y 81 81))
    ang=$(( -144 + (i * 37) % 288 ))
    b+=(\( $IMG/$n.png -resize 81x81! -background none -virtual-pixel transparent -distort SRT $ang \) -geometry +$x+$y -composite)
    i=$((i + 1))
done <<< "$KNOBS"
while read -r n x y w h; do a+=($(over $n $x $y $w $h)); done <<< "$LEDS
$SWITCH"
while read -r n x y w h; do b+=($(over $n $x $y $w $h)); done <<< "$TOGGLES"
convert "${a[@]}" $T/c1.png
convert "${b[@]}" $T/c2.png
cp $T/c1.png build/artwork/pedals-composite.png
cp $T/c2.png build/artwork/pedals-pressed-composite.png
montage -font Resources/Fonts/MontserratMedium.ttf -pointsize 14 -fill white -background '#202020' -geometry +8+8 -tile 1x2 \
    -label 'every pedal on, mode switch MODERN (overlay), knobs at their defaults' $T/c1.png \
    -label 'footswitches held down (TOGGLE overlays), mode switch VINTAGE (background), knobs turned' $T/c2.png \
    build/artwork/pedals-variants.png
echo "pedals page: ${#OUT[@]} images"

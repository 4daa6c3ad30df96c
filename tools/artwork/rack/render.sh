#!/usr/bin/env bash
# Renders the rack page: background, lit and thrown overlays, knob faces, and the page composite.
# Usage: tools/artwork/rack/render.sh   (no arguments; runs from anywhere)
set -euo pipefail
cd "$(dirname "$0")/../../.."

scene=tools/artwork/rack/rack.pov
images=Resources/Images
work=build/artwork/rack
mkdir -p "$images" "$work"

threads=${POVRAY_THREADS:-8}
quality=(+A0.1 +AM2 +R3 -J +Q9 -D +WT"$threads" -GA -GS -GR +GF)

# render NAME WIDTH HEIGHT X Y W H [Declare=...]...
# Frames the page rectangle (X, Y, W, H) at WIDTH x HEIGHT pixels. Every overlay is framed on the
# same pixel grid as the background, so it matches it pixel for pixel outside what changed.
render() {
    local name=$1 width=$2 height=$3 x=$4 y=$5 w=$6 h=$7
    shift 7
    povray +I"$scene" +O"$work/$name.png" +W"$width" +H"$height" "${quality[@]}" \
        Declare=CAM_X="$x" Declare=CAM_Y="$y" Declare=CAM_W="$w" Declare=CAM_H="$h" "$@" 2>"$work/$name.log" \
        || { cat "$work/$name.log" >&2; exit 1; }
}

start=$(date +%s)

# Legend masks (see the scene's legend macro): list the legends, then rasterise each one with
# FreeType at 300 pt, full line height (so the baseline sits at the same place in every mask of a
# font), trimmed left and right only.
rm -f "$work"/legend-*.png
povray +I"$scene" +O"$work/list.png" +W8 +H8 -D -GA +GF Declare=LIST=1 2>"$work/list.log" \
    || { cat "$work/list.log" >&2; exit 1; }
pt=300
keys=() aspects=() ems=() bases=()
i=0
while IFS='|' read -r font track text; do
    # baseline: the bottom of an H in a line of this font
    base=$(convert -background black -fill white -font "$font" -pointsize $pt label:H -format '%@' info: |
           sed -E 's/^[0-9]+x([0-9]+)\+[0-9]+\+([0-9]+)$/\1 \2/' | awk '{ print $1 + $2 }')
    convert -background black -fill white -font "$font" -pointsize $pt -kerning "$(awk "BEGIN { print $track * $pt }")" \
        label:"$text" "$work/line.png"
    read -r lw lh ix iw <<<"$(convert "$work/line.png" -format '%w %h %@' info: |
                              sed -E 's/^([0-9]+) ([0-9]+) ([0-9]+)x[0-9]+\+([0-9]+)\+[0-9]+$/\1 \2 \4 \3/')"
    pad=8
    convert "$work/line.png" -crop "$((iw + 2 * pad))x${lh}+$((ix - pad))+0" +repage \
        -background black -extent "$((iw + 2 * pad))x${lh}" -strip "$work/legend-$i.png"
    keys+=("\"$font|$track|$text\"")
    aspects+=("$(awk "BEGIN { print ($iw + 2 * $pad) / $lh }")")
    ems+=("$(awk "BEGIN { print $lh / $pt }")")
    bases+=("$(awk "BEGIN { print $base / $lh }")")
    i=$((i + 1))
done < <(sort -u "$work/legends.txt")
join() { local IFS=,; echo "$*"; }
{
    echo "#declare LegendKeys = array[$i] { $(join "${keys[@]}") }"
    echo "#declare LegendAspect = array[$i] { $(join "${aspects[@]}") }"
    echo "#declare LegendEms = array[$i] { $(join "${ems[@]}") }"
    echo "#declare LegendBase = array[$i] { $(join "${bases[@]}") }"
} >"$work/legends.inc"

# The page at twice its size: every switch off, every lamp dark, the stereo switch at STEREO.
render VOR_RACK_BG 1984 1152 0 0 992 576 -UA

# Switch pictures fill their 64 x 80 buttons exactly.
render VOR_RACK_DLY_SWITCH_ON 128 160 848 96 64 80 Declare=SW_ON=1
render VOR_RACK_REV_SWITCH_ON 128 160 848 256 64 80 Declare=SW_ON=1
render VOR_RACK_CHO_SWITCH_ON 128 160 848 408 64 80 Declare=SW_ON=1
render VOR_RACK_DLY_SWITCH_MS 128 160 600 96 64 80 Declare=MS=1

# Square pictures: drawn 80 x 80 centred on their buttons (the 64-wide ones lose 8 px each side).
render VOR_RACK_DLY_LED_SYNC_ON 160 160 200 96 80 80 Declare=SYNC=1
render VOR_RACK_DLY__CHO 160 160 440 96 80 80 Declare=MOD=1
render VOR_RACK_DLY__VIB 160 160 440 96 80 80 Declare=MOD=2
render VOR_RACK_CHO_LED_ON 160 160 696 408 80 80 Declare=POST=1

# Knob faces: only the pointer mark, transparent elsewhere, 120 x 120 for an 80 x 80 knob.
render VOR_RACK_DLY_KNOB 120 120 280 88 80 80 Declare=FACE=1 +UA
render VOR_RACK_REV_KNOB 120 120 248 248 80 80 Declare=FACE=2 +UA
render VOR_RACK_CHO_KNOB 120 120 328 408 80 80 Declare=FACE=3 +UA

rendered=$(date +%s)

names=(VOR_RACK_BG VOR_RACK_DLY_SWITCH_ON VOR_RACK_REV_SWITCH_ON VOR_RACK_CHO_SWITCH_ON
       VOR_RACK_DLY_SWITCH_MS VOR_RACK_DLY_LED_SYNC_ON VOR_RACK_DLY__CHO VOR_RACK_DLY__VIB
       VOR_RACK_CHO_LED_ON VOR_RACK_DLY_KNOB VOR_RACK_REV_KNOB VOR_RACK_CHO_KNOB)

# Opaque pictures are stored as RGB, the faces as RGBA; metadata (times, names) stripped. (A 256-colour
# background would be smaller but dithers the brushed grain into dotted rows.)
for n in "${names[@]}"; do
    case $n in
        *_KNOB) convert "$work/$n.png" -strip -define png:exclude-chunks=date,time -define png:color-type=6 "$images/$n.png" ;;
        *)      convert "$work/$n.png" -strip -define png:exclude-chunks=date,time -alpha off -define png:color-type=2 "$images/$n.png" ;;
    esac
    case $n in
        *_KNOB) optipng -quiet -o2 -strip all -nc -nb "$images/$n.png" ;;   # stays 8-bit RGBA
        *)      optipng -quiet -o2 -strip all "$images/$n.png" ;;
    esac
done

# Each opaque overlay must agree with the background along its edges, where nothing changes: a
# picture whose lamp glow or lever shadow reaches its border would show a seam on the page.
for spec in VOR_RACK_DLY_SWITCH_ON:848:96:64:80 VOR_RACK_REV_SWITCH_ON:848:256:64:80 \
            VOR_RACK_CHO_SWITCH_ON:848:408:64:80 VOR_RACK_DLY_SWITCH_MS:600:96:64:80 \
            VOR_RACK_DLY_LED_SYNC_ON:208:96:64:80 VOR_RACK_DLY__CHO:448:96:64:80 \
            VOR_RACK_DLY__VIB:448:96:64:80 VOR_RACK_CHO_LED_ON:696:408:80:80; do
    IFS=: read -r n x y w h <<<"$spec"
    W=$((2 * w)); H=$((2 * h))
    # the visible part of the picture: square pictures lose 16 px each side in 64-wide buttons
    ox=$(( ($(identify -format %w "$images/$n.png") - W) / 2 ))
    worst=$(convert "$images/VOR_RACK_BG.png" -crop "${W}x${H}+$((2 * x))+$((2 * y))" +repage \
                \( "$images/$n.png" -crop "${W}x${H}+$ox+0" +repage \) \
                -compose difference -composite -colorspace gray \
                \( -clone 0 -crop "${W}x3+0+0" \) \( -clone 0 -crop "${W}x3+0+$((H - 3))" \) \
                \( -clone 0 -crop "3x${H}+0+0" \) \( -clone 0 -crop "3x${H}+$((W - 3))+0" \) \
                -delete 0 -format '%[fx:round(255*maxima)]\n' info: | sort -n | tail -1)
    if [ "$worst" -gt 12 ]; then
        echo "rack: $n differs from the background along its edge (by up to $worst/255)" >&2
        exit 1
    fi
done

# Composite at the on-screen size (and at twice it, for a close look): every overlay in the state
# it is drawn in, faces turned to sample positions (degrees clockwise from straight up).
composite() { # scale output
    local k=$1 out=$2
    local comp=(convert "$images/VOR_RACK_BG.png" -filter Lanczos -resize "$((992 * k))x$((576 * k))")
    place() { # picture x y w h: scaled to cover the button keeping its aspect, centred, clipped
        local x=$(($2 * k)) y=$(($3 * k)) w=$(($4 * k)) h=$(($5 * k))
        comp+=( \( "$images/$1.png" -resize "${h}x${h}" -gravity center -crop "${w}x${h}+0+0" +repage \)
                -gravity northwest -geometry "+$x+$y" -composite )
    }
    face() { # picture x y angle: 80 x 80 knob
        comp+=( \( "$images/$1.png" -background none -resize "$((80 * k))x$((80 * k))" -virtual-pixel transparent \
                    -distort SRT "$4" \) -gravity northwest -geometry "+$(($2 * k))+$(($3 * k))" -composite )
    }
    place VOR_RACK_DLY_LED_SYNC_ON 208 96 64 80
    place VOR_RACK_DLY__VIB 448 96 64 80
    place VOR_RACK_DLY_SWITCH_MS 600 96 64 80
    place VOR_RACK_DLY_SWITCH_ON 848 96 64 80
    place VOR_RACK_REV_SWITCH_ON 848 256 64 80
    place VOR_RACK_CHO_SWITCH_ON 848 408 64 80
    place VOR_RACK_CHO_LED_ON 696 408 80 80
    face VOR_RACK_DLY_KNOB 280 88 -41;   face VOR_RACK_DLY_KNOB 360 88 -48;  face VOR_RACK_DLY_KNOB 520 88 0
    face VOR_RACK_DLY_KNOB 664 88 -72;   face VOR_RACK_DLY_KNOB 744 88 135
    face VOR_RACK_REV_KNOB 248 248 -100; face VOR_RACK_REV_KNOB 344 248 0;   face VOR_RACK_REV_KNOB 440 248 -144
    face VOR_RACK_REV_KNOB 536 248 -110; face VOR_RACK_REV_KNOB 632 248 60;  face VOR_RACK_REV_KNOB 728 248 -72
    face VOR_RACK_CHO_KNOB 328 408 -126; face VOR_RACK_CHO_KNOB 456 408 -72; face VOR_RACK_CHO_KNOB 584 408 144
    "${comp[@]}" -strip "$out"
}
composite 1 build/artwork/rack-composite.png
composite 2 "$work/rack-composite-2x.png"

end=$(date +%s)
total=0; for n in "${names[@]}"; do total=$((total + $(stat -c %s "$images/$n.png"))); done
echo "rack: rendered in $((rendered - start)) s, finished in $((end - start)) s, $total bytes in ${#names[@]} images"

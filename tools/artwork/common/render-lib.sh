# Sourced by the page scripts of the top bar and the cabs page: rendering and PNG helpers.
# The caller has cd'd to the repository root.

artwork_log_dir=build/artwork/logs
mkdir -p "$artwork_log_dir" Resources/Images build/artwork

# pov SCENE OUT WIDTH HEIGHT [povray options...]: renders a scene with the fixed antialiasing of
# every artwork render (no jitter, so the same sources give the same pixels).
pov ()
{
    local scene=$1 out=$2 width=$3 height=$4
    shift 4
    local log="$artwork_log_dir/$(basename "$out" .png).log"
    if ! povray +I"$scene" +O"$out" +W"$width" +H"$height" +FN8 +A0.1 +AM2 +R3 -J +Q11 -D -V +WT8 \
            +L"$(dirname "$scene")" +Ltools/artwork/common "$@" >"$log" 2>&1; then
        echo "povray failed on $scene (log: $log)" >&2
        grep -A4 -E "Error|error" "$log" | head -12 >&2
        return 1
    fi
}

# optimise PNG...: lossless and deterministic; drops the text and time chunks so the bytes repeat.
optimise ()
{
    optipng -quiet -o2 -strip all "$@"
}

# check_size PNG WIDTH HEIGHT: stops the render when a picture came out at the wrong size.
check_size ()
{
    local got
    got=$(identify -format '%wx%h' "$1")
    if [ "$got" != "$2x$3" ]; then
        echo "$1 is $got, expected $2x$3" >&2
        return 1
    fi
}

# palette PNG...: 256 colours without dithering, for the large backgrounds (their dark metal shows no
# banding at 256 levels, and the file shrinks to about a third). ImageMagick's quantiser is
# deterministic.
palette ()
{
    local f
    for f in "$@"; do
        convert "$f" -dither None -colors 256 "PNG8:$f"
    done
}

# lit_overlay LIT UNLIT OUT: the lit render where it differs from the unlit one, transparent
# elsewhere, so the overlay only adds the light and leaves the background's own pixels showing.
# Both renders are framed alike, so their unchanged pixels are identical.
lit_overlay ()
{
    local lit=$1 unlit=$2 out=$3
    convert "$lit" "$unlit" -compose difference -composite -colorspace gray \
        -level 0.2%,2% -morphology dilate disk:2 -blur 0x1.5 "$out.mask.png"
    convert "$lit" "$out.mask.png" -alpha off -compose copy_opacity -composite -background black -alpha background "PNG32:$out"
    rm -f "$out.mask.png"
}

# legend_mask OUT FONT SIZE W H TEXT [COLOUR]: the text centred in a W x H drawn-pixel rectangle,
# SIZE pixels to the em, at four times the drawn resolution, on a transparent ground. FreeType fills
# the glyphs by their winding, so strokes that overlap inside a glyph stay solid (POV-Ray's own text
# object fills them even-odd and leaves holes where they cross). The scenes lay these masks on their
# surfaces as decals or raise them as height fields.
legend_mask ()
{
    local out=$1 font=$2 size=$3 w=$4 h=$5 text=$6 colour=${7:-white}
    mkdir -p "$(dirname "$out")"
    convert -size "$(( w * 4 ))x$(( h * 4 ))" xc:none -font "$font" -pointsize "$(( size * 4 ))" \
        -fill "$colour" -gravity center -annotate +0+0 "$text" "PNG32:$out"
}

# Sourced by the page render scripts. POV-Ray's stock security settings let
# a scene read only files in the directory it runs in, so every render runs
# in a scratch directory that holds copies of the scene files and the fonts.
#   pov_stage DIR...   copy the scene sources of DIR... and the fonts into $STAGE
#   pov SCENE OUT W H ARGS   render the staged scene into OUT (a path from the repo root)
#   job COMMAND...     run COMMAND in the background, at most two at a time
#                      (4 render threads each: the machine is shared)
#   jobs_done          wait for the jobs; fail if any render failed
set -euo pipefail
# What the renders need, installed from Debian when missing.
missing=()
command -v povray >/dev/null || missing+=(povray)
command -v convert >/dev/null && command -v montage >/dev/null || missing+=(imagemagick)
command -v optipng >/dev/null || missing+=(optipng)
/usr/bin/python3 -c "import fontforge" 2>/dev/null || missing+=(python3-fontforge)
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
cd "$ROOT"
STAGE="$(mktemp -d /tmp/vortane-art.XXXXXX)"
trap 'rm -rf "$STAGE"' EXIT
mkdir -p build/artwork Resources/Images

pov_stage() {
    for d in "$@"; do cp "$d"/*.pov "$d"/*.inc "$STAGE"/ 2>/dev/null || true; done
    # the scenes read copies of the fonts with their outline overlaps merged
    local f
    for f in Resources/Fonts/*.ttf; do
        /usr/bin/python3 tools/artwork/amp/flatten_font.py "$f" "$STAGE/$(basename "$f")" 2>/dev/null
    done
}

job() {
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
    "$@" &
}

jobs_done() {
    wait
    [ ! -e "$STAGE/failed" ] || { echo "a render failed" >&2; exit 1; }
}

# pov SCENE OUT W H [povray options...]
pov() {
    local scene="$1" out="$2" w="$3" h="$4"
    shift 4
    local tmp
    tmp="$(mktemp -p "$STAGE" render.XXXXXX)"
    (cd "$STAGE" && povray +I"$scene" +O"$tmp.png" +W"$w" +H"$h" +MV3.7 \
        +A0.1 +AM2 +R3 -D +WT4 "$@" >"$tmp.log" 2>&1) || {
        grep -iE -A3 "error" "$tmp.log" >&2; echo "render of $scene into $out failed" >&2
        touch "$STAGE/failed"; return 1; }
    mv "$tmp.png" "$out"
}

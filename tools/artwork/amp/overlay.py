#!/usr/bin/env python3
"""Turns two renders of the same region into a transparent overlay.

    overlay.py BASE.png LIT.png OUT.png [FEATHER [EDGE_LIMIT]]

BASE is the region as the background shows it (switch off, lamp dark), LIT
the same region with the part changed (lamp lit, switch flipped).  The
overlay is LIT itself, opaque, wherever the two differ clearly (and a few
pixels round that), and the
smallest-alpha picture that gives LIT back over BASE ("over" compositing)
where they differ faintly (the far edge of a glow): where the two agree it is transparent,
so it lines up with the background pixel for pixel and never shows a
rectangular edge.  FEATHER (pixels, default 4) fades the alpha to zero at the
border so that light spilling past the region ends softly instead of at a
seam.  The overlay is refused when the two renders differ by more than
EDGE_LIMIT (of 255, default 24) on the region's outermost pixels: a glow or
a shadow that spills that far out of its rectangle would show as a cut
once the overlay is drawn.  ImageMagick does the PNG decoding; the arithmetic is plain Python so
the result is the same on every machine.
"""
import subprocess
import sys

# A change larger than this (of 255), and every pixel within SOLID_REACH of one, is drawn with the
# other state's own colour at full alpha. A faint colour at a small alpha gives the other state back
# only where the editor lays it over the base at the overlay's own pixel size; scaled down, a solid
# pixel and a faint neighbour are averaged together and the base under the solid one (the lever of
# the other position, its shadow) shows through as an outline. Past the reach the base and the other
# state agree but for the far edge of a glow, and the faint colours are safe.
SOLID_CHANGE = 8
SOLID_REACH = 3


def dilate(mask, w, h, reach):
    """The mask grown by reach pixels in x and in y (a square neighbourhood)."""
    rows = bytearray(w * h)
    for y in range(h):
        row = mask[y * w:(y + 1) * w]
        for x in range(w):
            if row[max(0, x - reach):x + reach + 1].count(1):
                rows[y * w + x] = 1
    out = bytearray(w * h)
    for x in range(w):
        column = rows[x::w]
        for y in range(h):
            if column[max(0, y - reach):y + reach + 1].count(1):
                out[y * w + x] = 1
    return out


def read_rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return w, h, raw


def main():
    base_path, lit_path, out_path = sys.argv[1:4]
    feather = float(sys.argv[4]) if len(sys.argv) > 4 else 4.0
    edge_limit = int(sys.argv[5]) if len(sys.argv) > 5 else 24
    w, h, base = read_rgb(base_path)
    w2, h2, lit = read_rgb(lit_path)
    if (w, h) != (w2, h2):
        sys.exit(f"overlay.py: {base_path} is {w}x{h} but {lit_path} is {w2}x{h2}")

    edge_diff = 0
    for y in range(h):
        for x in (range(w) if y in (0, h - 1) else (0, w - 1)):
            i = (y * w + x) * 3
            edge_diff = max(edge_diff, max(abs(lit[i + c] - base[i + c]) for c in range(3)))
    if edge_diff > edge_limit:
        sys.exit(f"overlay.py: {lit_path} differs from {base_path} by {edge_diff} on its edge "
                 f"(limit {edge_limit}): the change spills out of the overlay's rectangle")

    clear = bytearray(w * h)
    for p in range(w * h):
        i = p * 3
        if max(abs(lit[i + c] - base[i + c]) for c in range(3)) > SOLID_CHANGE:
            clear[p] = 1
    solid = dilate(clear, w, h, SOLID_REACH)

    out = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            i = (y * w + x) * 3
            b = base[i:i + 3]
            l = lit[i:i + 3]
            # smallest alpha that reaches the lit colour from the base colour
            a = 0.0
            for c in range(3):
                if l[c] > b[c]:
                    a = max(a, (l[c] - b[c]) / (255 - b[c]))
                elif l[c] < b[c]:
                    a = max(a, (b[c] - l[c]) / b[c])
            change = max(abs(l[c] - b[c]) for c in range(3))
            if change <= 1:
                a = 0.0  # renderer noise, not a change
            elif solid[y * w + x]:
                a = 1.0  # the other state's own pixel: nothing of the base shows through
            o = (y * w + x) * 4
            if a <= 0.0:
                continue
            a = min(a, 1.0)
            for c in range(3):
                v = b[c] + (l[c] - b[c]) / a
                out[o + c] = max(0, min(255, int(round(v))))
            if feather > 0:
                edge = min(x + 0.5, y + 0.5, w - x - 0.5, h - y - 0.5)
                a *= min(1.0, edge / feather)
            out[o + 3] = max(0, min(255, int(round(a * 255))))

    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", "rgba:-",
                    "-define", "png:color-type=6", out_path],
                   input=bytes(out), check=True)


if __name__ == "__main__":
    main()

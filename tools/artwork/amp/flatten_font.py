#!/usr/bin/env python3
"""Copies a TrueType font with the overlaps of its outlines merged.

    flatten_font.py IN.ttf OUT.ttf

The embedded fonts draw some letters (Z, D, H, V, 7...) from outlines that
overlap. Font rasterisers fill by winding number, so the overlaps are solid;
POV-Ray's text object fills by even-odd and would punch holes where they
cross. The scenes therefore read merged copies of the fonts; the fonts the
program embeds stay as they are.
"""
import sys

import fontforge

font = fontforge.open(sys.argv[1])
font.selection.all()
font.removeOverlap()
font.correctDirection()
font.generate(sys.argv[2])

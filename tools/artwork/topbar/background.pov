// The editor's background: the top bar (992 x 144 drawn pixels) as a dark anodised plate with
// machined bays under the controls the editor draws (knobs, meters, preset bar, TUNER, MO, tabs),
// and below it the dark well the pages fill. Rendered at 1.5 times: 1488 x 1080.

#include "look.inc"

PanelCamera (0, 0, 992, 720)
PanelLights (496, 72, 700)

#declare BarHeight = 142;

// Tab headers of the editor: x, width (all at y 40, height 32).
#declare TabX = array[4] { 336, 416, 512, 592 };
#declare TabW = array[4] { 48, 64, 48, 64 };

#declare BayDepth = 3;

// Everything machined into the plate, one merged solid so that no inner face remains in a cut.
#declare Cuts = merge {
    // Left bay: input meter, INPUT and GATE knobs; right bay: OUTPUT knob and output meter.
    RoundRect (40, 28, 222, 110, 16, -1, BayDepth)
    RoundRect (834, 28, 118, 110, 16, -1, BayDepth)
    // Meter slots, deeper than their bays.
    RoundRect (45, 37, 14, 94, 6, -1, BayDepth + 2.5)
    RoundRect (933, 37, 14, 94, 6, -1, BayDepth + 2.5)
    // Counterbores under the three knobs (the knob's ring reaches 41 pixels from its centre).
    Disc (116, 78, 44, -1, BayDepth + 1.2)
    Disc (212, 78, 44, -1, BayDepth + 1.2)
    Disc (884, 78, 44, -1, BayDepth + 1.2)

    // One bay for the preset bar, TUNER and MO.
    RoundRect (266, 82, 564, 52, 16, -1, BayDepth)

    // Tab wells and the sockets of the selected-tab dot, 8 pixels above each tab.
    #for (I, 0, 3)
        RoundRect (TabX[I] - 4, 37, TabW[I] + 8, 38, 7, -1, 1.8)
        Disc (TabX[I] + TabW[I] / 2, 28, 5.5, -1, 1.2)
    #end

    texture { BayFloor }
}

difference {
    box { <-10, -BarHeight, 0>, <1002, 10, 20> }

    object { Cuts }

    texture { AnodisedDark }
}

// The product name, printed (its mask is made by render.sh).
Decal ("build/artwork/masks/topbar-VORTANE.png", 436, 2, 120, 21, 0)

// A polished chamfer along the bar's lower edge.
box {
    <-10, -BarHeight - 2, -0.2>, <1002, -BarHeight, 20>
    texture { pigment { rgb 0.09 } finish { ambient 0.2 diffuse 0.8 specular 0.6 roughness 0.01 } }
}

// The well the pages fill (seen only while a page has no picture): flat and unlit, so that it holds
// no gradient to band in the 256-colour file.
box {
    <-10, -730, 4>, <1002, -BarHeight - 2, 30>
    no_shadow
    texture {
        pigment { rgb 0.0045 }
        finish { ambient 1 diffuse 0 }
    }
}

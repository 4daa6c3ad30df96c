// The tuner icon: a tuning fork in satin steel, transparent around it. Scene units are the PNG's
// pixels (60 x 60); the editor draws it 24 x 24 on the TUNER button.

#include "look.inc"

PanelCamera (0, 0, 60, 60)
PanelLights (30, 30, 120)

#declare Steel = texture {
    pigment { rgb <0.86, 0.86, 0.85> }
    finish { ambient 0.35 diffuse 0.6 specular 0.5 roughness 0.01 metallic 0.3 }
}

union {
    // The prongs: a U with a rounded bottom, open at the top.
    difference {
        object { RoundRect (17, 5, 26, 34, 13, -4, 0) }
        object { RoundRect (24, -10, 12, 42, 6, -5, 1) }
    }
    // The stem and its ball.
    object { RoundRect (27.5, 36, 5, 14, 1.5, -4, 0) }
    sphere { <30, -52, -2>, 4.2 scale <1, 1, 0.6> translate <0, 0, -0.8> }
    texture { Steel }
}

// A fader cap of the EQ card: a black cap with a light pipe across it, lit in its section's colour
// with a glow around it, or unlit. Declared on the command line: Colour (0 green, 1 white, 2 pink)
// and Lit (0 or 1). Scene units are the cap's drawn box (96 x 96, the cap centred in it); the PNG is
// 300 x 300, transparent around the cap.

#include "look.inc"

#ifndef (Colour) #declare Colour = 0; #end
#ifndef (Lit) #declare Lit = 1; #end

PanelCamera (0, 0, 96, 96)
PanelLights (48, 48, 200)

#declare Glow = array[3] { <0.35, 1.0, 0.45>, <1.0, 0.97, 0.92>, <1.0, 0.35, 0.72> };
#declare C = Glow[Colour];

#declare CapBlack = texture {
    pigment { rgb 0.012 }
    normal { bumps 0.05 scale 0.4 }
    finish { ambient 0.12 diffuse 0.7 specular 0.45 roughness 0.012 }
}

// The cap: a body with a bevelled top face and grip ribs above and below the light pipe.
object { RoundRect (27, 38, 42, 20, 5, -8, 0) texture { CapBlack } }
object { RoundRect (29, 39.5, 38, 17, 4, -9, -8) texture { CapBlack } }
#for (I, 0, 1)
    #declare Ry = 42 + I * 10.5;
    box { <30, -Ry - 0.6, -9.5>, <66, -Ry + 0.6, -9> texture { pigment { rgb 0.05 } finish { ambient 0.12 diffuse 0.6 specular 0.6 roughness 0.01 } } }
#end

#if (Lit)
    object { RoundRect (29.5, 46.5, 37, 3, 1.5, -10, -9) LitLens (C) }
    // The glow on the card behind the cap: a little wider than the cap and low above and below
    // it, so that the glows of neighbouring caps (72 pixels apart) stay apart.
    disc {
        <0, 0, 0>, -z, 1
        hollow no_shadow
        texture {
            pigment {
                spherical
                color_map { [0 rgbt <C.x, C.y, C.z, 1>] [0.45 rgbt <C.x, C.y, C.z, 0.88>] [0.85 rgbt <C.x, C.y, C.z, 0.5>] [1 rgbt <C.x, C.y, C.z, 0.25>] }
            }
            finish { ambient 1 diffuse 0 }
        }
        scale <30, 15, 1>
        translate <48, -48, -0.5>
    }
#else
    object { RoundRect (29.5, 46.5, 37, 3, 1.5, -10, -9) texture { pigment { rgb 0.06 } finish { ambient 0.12 diffuse 0.5 specular 0.7 roughness 0.008 } } }
#end

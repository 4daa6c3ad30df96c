// The four tab icons, one miniature each: a pedal, an amp head, a cabinet, a rack unit. Declared on
// the command line: Kind (0 pedals, 1 amps, 2 cabs, 3 rack) and Lit (1 active: lit LED, full
// colour; 0 bypassed: dark LED, dimmed). Scene units are the tab's drawn pixels (48 x 32 or
// 64 x 32); the PNG is 1.5 times that, transparent around the miniature.

#include "look.inc"

#ifndef (Kind) #declare Kind = 0; #end
#ifndef (Lit) #declare Lit = 1; #end

#declare W = 48;
#if (Kind = 1 | Kind = 3) #declare W = 64; #end
#declare H = 32;

PanelCamera (0, 0, W, H)
PanelLights (W / 2, H / 2, 80)

#declare Dim = (Lit ? 1 : 0.42);
#declare LedColour = <1.0, 0.22, 0.08>;

#macro Metal (Grey)
    texture {
        pigment { rgb Grey * Dim }
        normal { bumps 0.08 scale <6, 0.15, 1> }
        finish { ambient 0.12 diffuse 0.75 specular 0.5 roughness 0.01 metallic }
    }
#end

#declare Tolex = texture {
    pigment { granite color_map { [0 rgb 0.010 * Dim] [1 rgb 0.022 * Dim] } scale 0.7 }
    normal { granite 0.3 scale 0.6 }
    finish { ambient 0.12 diffuse 0.8 specular 0.05 roughness 0.1 }
}

#declare KnobBlack = texture {
    pigment { rgb 0.015 }
    finish { ambient 0.12 diffuse 0.7 specular 0.6 roughness 0.006 }
}

#macro Led (CX, CY, R)
    #if (Lit)
        object { Disc (CX, CY, R, -7.5, -5) LitLens (LedColour) }
        Halo (CX, CY, R * 3.2, LedColour, 0.55)
    #else
        object { Disc (CX, CY, R, -7.5, -5) DarkLens (LedColour) }
    #end
#end

#macro SmallKnob (CX, CY, R)
    object { Disc (CX, CY, R, -9, -6) texture { KnobBlack } }
    object { Disc (CX, CY, R * 0.45, -9.4, -9) Metal (0.55) }
    box { <CX - 0.35, -(CY - R * 0.95), -9.5>, <CX + 0.35, -(CY - R * 0.35), -9.2> Metal (0.8) }
#end

#switch (Kind)
#case (0)
    // A stompbox: two knobs, the LED, a footswitch.
    object { RoundRect (13, 2, 22, 28.5, 3.5, -6, 0) Metal (0.42) }
    SmallKnob (19, 8.5, 3.4)
    SmallKnob (29, 8.5, 3.4)
    Led (24, 15.5, 1.5)
    object { Disc (24, 23.5, 4.2, -7, -6) Metal (0.25) }
    object { Disc (24, 23.5, 3.0, -9.5, -7) Metal (0.75) }
#break
#case (1)
    // An amp head: tolex box with silver piping and a handle, a metal faceplate with a row of knobs and the lamp.
    object { RoundRect (27, 1.5, 10, 4, 1.5, -5, 0) texture { KnobBlack } }
    object { RoundRect (4.3, 3.3, 55.4, 25.4, 3.6, -5.8, 0.2) Metal (0.34) }
    object { RoundRect (5, 4, 54, 24, 3, -6, 0) texture { Tolex } }
    object { RoundRect (8, 14, 48, 11, 1.5, -6.8, -6) Metal (0.50) }
    #for (I, 0, 5)
        SmallKnob (13 + I * 6.6, 19.5, 2.4)
    #end
    Led (52, 19.5, 1.9)
#break
#case (2)
    // A two-speaker cabinet, front open: tolex frame with silver piping, baffle, two cones with dust caps.
    object { RoundRect (3.3, 1.8, 41.4, 28.4, 3.6, -5.8, 0.2) Metal (0.34) }
    object { RoundRect (4, 2.5, 40, 27, 3, -6, 0) texture { Tolex } }
    object { RoundRect (6.5, 5, 35, 22, 1.5, -6.2, -5.8) texture { pigment { rgb 0.006 * Dim } finish { ambient 0.1 diffuse 0.7 } } }
    #for (I, 0, 1)
        #declare Cx = 15.5 + I * 17;
        torus { 7.6, 0.8 rotate 90 * x translate <Cx, -16, -6.4> Metal (0.30) }
        cone {
            <Cx, -16, -6.3>, 7.3, <Cx, -16, -4.0>, 2.4
            texture {
                pigment { rgb 0.05 * Dim }
                normal { onion 0.15 scale 0.9 translate <Cx, -16, 0> }
                finish { ambient 0.12 diffuse 0.8 specular 0.1 roughness 0.05 }
            }
        }
        sphere { <Cx, -16, -4.0>, 2.6 scale <1, 1, 0.6> translate <0, 0, -1.6> Metal (0.5) }
    #end
    #if (Lit)
        Led (24, 26.5, 0.9)
    #end
#break
#else
    // A rack unit: brushed front with its ears and screws, three knobs, the LED.
    object { RoundRect (2, 8, 60, 16, 1.2, -5, 0) Metal (0.44) }
    #for (I, 0, 1)
        #declare Ex = 5 + I * 54;
        object { Disc (Ex, 16, 1.6, -5.6, -5) texture { pigment { rgb 0.01 } finish { ambient 0.1 diffuse 0.6 } } }
    #end
    object { RoundRect (11, 11, 14, 10, 1, -5.4, -5) texture { pigment { rgb 0.004 } finish { ambient 0.1 diffuse 0.5 specular 0.6 roughness 0.01 } } }
    #for (I, 0, 2)
        SmallKnob (31 + I * 7.5, 16, 2.8)
    #end
    Led (54, 16, 1.4)
#end

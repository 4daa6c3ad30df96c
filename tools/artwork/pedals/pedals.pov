// The pedals page: ZODI, DIDOV and SHI on a pedalboard.
//
// Declared on the command line (see render.sh):
//   Mode     0 = page (camera over CamX, CamY, CamW, CamH), 1 = knob face of pedal Face
//   Face     0 = ZODI, 1 = DIDOV, 2 = SHI (Mode 1 only)
//   Lit      1 = every LED lit
//   Pressed  1 = every footswitch held down
//   Modern   1 = the DIDOV mode switch in its MODERN position (0 = VINTAGE)
// Page coordinates are pixels of the 992 x 576 page, y down.

#include "common.inc"

#ifndef (Mode) #declare Mode = 0; #end
#ifndef (Face) #declare Face = 0; #end
#ifndef (Lit) #declare Lit = 0; #end
#ifndef (Pressed) #declare Pressed = 0; #end
#ifndef (Modern) #declare Modern = 0; #end
#ifndef (CamX) #declare CamX = 0; #declare CamY = 0; #declare CamW = PageW; #declare CamH = PageH; #end

#declare FontBold = "MontserratBold.ttf";
#declare FontLogo = "JostBlack.ttf";

#declare PedalTop = -42;   // depth of the enclosures' top faces

// -------------------------------------------------------------- knob marks
// The editor draws a knob face 81 px across (121 px in the file) rotated
// about its centre; the faces carry only the pointer mark, the knob bodies
// are in the background. Marks are centred on the origin, pointing up.
#declare MarkWhite = texture { pigment { rgb <0.93, 0.92, 0.88> } finish { diffuse 0.9 specular 0.2 } }
#declare MarkBlack = texture { pigment { rgb 0.015 } finish { diffuse 0.7 specular 0.3 } }
#declare KnobTopZ = -22;
#declare MarkZODI = prism { linear_sweep linear_spline 0, 0.6, 4, <-4.2, 10>, <4.2, 10>, <0, 20>, <-4.2, 10>
  rotate -x * 90 translate z * (KnobTopZ - 0.3) texture { MarkWhite } }
#declare MarkDIDOV = box { <-3.2, 12.5, KnobTopZ - 0.9>, <3.2, 18.9, KnobTopZ - 0.3> texture { MarkBlack } }
#declare MarkSHI = box { <-1.3, 7, KnobTopZ - 0.9>, <1.3, 20.5, KnobTopZ - 0.3> texture { MarkBlack } }

#if (Mode = 1)
  camera { orthographic location <0, 0, -3000> direction z right x * 81 up y * 81 }
  RingLights(0, 0, 8, 1.1)
  Surroundings()
  #switch (Face)
    #case (0) object { MarkZODI } #break
    #case (1) object { MarkDIDOV } #break
    #else object { MarkSHI }
  #end
#end

#if (Mode = 0)
CameraRect(CamX, CamY, CamW, CamH)
PageLights()
Surroundings()

// ------------------------------------------------------------------ board
// Hook-and-loop covered board with aluminium front and back rails.
plane { -z, 0
  texture {
    pigment { granite color_map { [0 rgb 0.026] [1 rgb 0.036] } scale 2 }
    normal { granite 0.18 scale 1.2 }
    finish { diffuse 0.85 specular 0.01 }
  }
}
#declare Rail = texture { BrushedMetal(<0.42, 0.43, 0.45>) }
object { RBox(P(-10, -10, 0), P(1002, 22, -8), 3) texture { Rail } }
object { RBox(P(-10, 540, 0), P(1002, 590, -10), 3) texture { Rail } }
Legend("VORTANE", FontBold, 8, 496, 558, -10, <0.08, 0.08, 0.09>)
#local I = 0;
#while (I < 8)
  Screw(40 + I * 130.3, 8, -8, 3.5)
  Screw(40 + I * 130.3, 562, -10, 3.5)
  #local I = I + 1;
#end

// ------------------------------------------------------------- parts
// Knob body of the pedals: a fluted skirt under a knurled cap, 62 px across,
// centred on page point (Cx, Cy) standing on the enclosure top.
#macro PedalKnob(Cx, Cy, Tex, CapTex)
  union {
    cylinder { 0, -z * 5, 30.5 texture { Tex } }
    cone { -z * 5, 30.5, -z * 8, 27 texture { Tex } }
    difference {
      cylinder { -z * 8, z * KnobTopZ, 24.5 }
      #local I = 0;
      #while (I < 40)
        cylinder { <0, 24.8, 0>, <0, 24.8, -30>, 0.9 rotate z * 9 * I }
        #local I = I + 1;
      #end
      texture { Tex }
    }
    cone { z * KnobTopZ, 23.5, z * (KnobTopZ - 1.5), 21.5 texture { CapTex } }
    // a gently domed top, so the key light leaves a highlight up to the left
    intersection {
      sphere { 0, 1 scale <21.6, 21.6, 2.4> translate z * (KnobTopZ - 1.5) }
      plane { z, KnobTopZ - 1.5 }
      texture { CapTex }
    }
    translate P(Cx, Cy, PedalTop)
  }
#end

// Stomp switch: washer, hex nut and a chrome button, centred on (Cx, Cy);
// Down pushes the button in.
#macro Footswitch(Cx, Cy, Down)
  union {
    cylinder { 0, -z * 1.5, 21.5 texture { Chrome } }
    intersection {
      #local I = 0;
      #while (I < 6)
        plane { x, 15.5 rotate z * (60 * I + 30) }
        #local I = I + 1;
      #end
      cylinder { z, -z * 8, 17.2 }
      cone { -z * 4, 17.2, -z * 8.5, 12.5 }
      texture { Chrome }
    }
    // low enough that the button's shadow stays on the washer in both
    // positions (the pressed picture covers only the washer)
    cylinder { -z * 7, -z * 9, 12 texture { Chrome } }
    #local Lift = (Down ? 4 : 8);
    union {
      cylinder { 0, -z * (Lift - 2), 10.5 }
      intersection { sphere { 0, 1 scale <10.5, 10.5, 3> } plane { z, 0 } translate -z * (Lift - 2) }
      translate -z * 9
      texture { Chrome }
    }
    #if (Down)
      // the pressed button sits in the nut's shadow
      torus { 11, 0.9 rotate x * 90 translate -z * 9.2 texture { pigment { rgb 0.02 } finish { diffuse 0.5 } } }
    #end
    translate P(Cx, Cy, PedalTop)
  }
#end

// Jewel LED in a chrome bezel, on the enclosure top. The lit lens stays out of the reflections of
// the chrome below it: the footswitch's nut would mirror it as a red sliver.
#macro PedalLed(Cx, Cy, R, C)
  union { Jewel(Cx, Cy, PedalTop, R, C, Lit) no_reflection }
#end

// Mini toggle: Angle 0 points up, 90 to the right (lever leaning toward -z).
#macro MiniToggle(Cx, Cy, Angle)
  union {
    cylinder { 0, -z * 2, 11 texture { Chrome } }
    intersection {
      #local I = 0;
      #while (I < 6)
        plane { x, 8 rotate z * 60 * I }
        #local I = I + 1;
      #end
      plane { -z, 6 } plane { z, 0 }
      translate -z * 2
      texture { Chrome }
    }
    // short and low, so the lever's shadow stays inside the switch's 48 x 48
    sphere { -z * 6, 3.0 texture { Chrome } }
    #local Tip = vrotate(<0, 12, -8>, -z * Angle) - z * 6;
    cone { -z * 6, 2.5, Tip, 1.5 texture { Chrome } }
    sphere { Tip, 2.1 texture { Chrome } }
    translate P(Cx, Cy, PedalTop)
  }
#end

// Die-cast enclosure from page (L, T) to (R, B).
#macro Enclosure(L, T, R, B, Tex)
  object { RBox(P(L, T, 0), P(R, B, PedalTop), 12) texture { Tex } }
  // rubber feet's shadow gap and the screws of the base plate
  Screw(L + 10, T + 10, PedalTop + 4, 0.1)
#end

// Patch cables: a plug leaving an enclosure side at page height Y (Dir -1 to
// the left, +1 to the right) and a cable lying on the board between plugs.
#declare CableTex = texture { pigment { rgb 0.012 } finish { diffuse 0.6 specular 0.25 roughness 0.03 } }
#macro Plug(X, Y, Dir)
  union {
    cylinder { <0, 0, 0>, <Dir * 4, 0, 0>, 5.2 texture { Chrome } }
    cylinder { <Dir * 4, 0, 0>, <Dir * 17, 0, 0>, 6 texture { pigment { rgb 0.03 } normal { gradient x 0.4 scale 1.2 } finish { diffuse 0.6 specular 0.3 } } }
    cone { <Dir * 17, 0, 0>, 5, <Dir * 26, 0, 0>, 3.2 texture { CableTex } }
    translate P(X, Y, -18)
  }
#end
#macro Cable(X0, Y0, X1, Y1, Sag)
  // from the end of the plug at (X0, Y0) down onto the board and over to
  // the plug end at (X1, Y1)
  #local D = X1 - X0;
  sphere_sweep {
    cubic_spline 7,
    P(X0 - D * 0.2, Y0, -18), 3.6,
    P(X0, Y0, -18), 3.6,
    P(X0 + D * 0.22, Y0 + Sag * 0.45, -7), 3.6,
    P((X0 + X1) / 2, (Y0 + Y1) / 2 + Sag, -3.8), 3.6,
    P(X1 - D * 0.22, Y1 + Sag * 0.45, -7), 3.6,
    P(X1, Y1, -18), 3.6,
    P(X1 + D * 0.2, Y1, -18), 3.6
    texture { CableTex }
  }
#end
Plug(276, 164, 1) Plug(380, 196, -1) Cable(302, 164, 354, 196, 22)
Plug(614, 196, 1) Plug(700, 164, -1) Cable(640, 196, 674, 164, 22)
Plug(60, 164, -1) Cable(34, 164, -60, 260, 40)
Plug(950, 164, 1) Cable(976, 164, 1060, 250, 40)

// -------------------------------------------------------------- ZODI
#declare ZodiPaint = texture { MetalFlake(<0.030, 0.20, 0.24>) }
#declare ZodiInk = <0.92, 0.90, 0.84>;
Enclosure(60, 92, 276, 494, ZodiPaint)
Legend("COMP", FontBold, 9, 120.5, 114, PedalTop, ZodiInk)
Legend("LEVEL", FontBold, 9, 216.5, 114, PedalTop, ZodiInk)
#declare KnobBlack = texture { pigment { rgb 0.02 } finish { diffuse 0.6 specular 0.5 roughness 0.01 } }
#declare CapBlack = texture { pigment { rgb 0.022 } finish { diffuse 0.6 specular 0.5 roughness 0.004 reflection 0.03 } }
PedalKnob(120.5, 168.5, KnobBlack, CapBlack)
PedalKnob(216.5, 168.5, KnobBlack, CapBlack)
Footswitch(168, 264, Pressed)
Legend("ZODI", FontLogo, 40, 168, 346, PedalTop, ZodiInk)
Legend("COMPRESSOR", FontBold, 7, 168, 378, PedalTop, ZodiInk)
PedalLed(116, 432, 8, <1.0, 0.10, 0.04>)
Legend("VORTANE", FontBold, 6.5, 214, 432, PedalTop, ZodiInk * 0.8)

// -------------------------------------------------------------- DIDOV
#declare DidovPaint = texture { MetalFlake(<0.50, 0.16, 0.035>) }
#declare DidovInk = <0.95, 0.90, 0.78>;
#declare KnobCream = texture { pigment { rgb <0.80, 0.75, 0.62> } finish { diffuse 0.75 specular 0.4 roughness 0.015 } }
#declare CapCream = texture { pigment { rgb <0.84, 0.79, 0.66> } finish { diffuse 0.75 specular 0.5 roughness 0.004 } }
Enclosure(380, 48, 614, 494, DidovPaint)
Legend("DRIVE", FontBold, 9, 440.5, 68, PedalTop, DidovInk)
Legend("LEVEL", FontBold, 9, 552.5, 68, PedalTop, DidovInk)
Legend("TONE", FontBold, 9, 440.5, 284, PedalTop, DidovInk)
Legend("BITE", FontBold, 9, 552.5, 284, PedalTop, DidovInk)
PedalKnob(440.5, 120.5, KnobCream, CapCream)
PedalKnob(552.5, 120.5, KnobCream, CapCream)
PedalKnob(440.5, 232.5, KnobCream, CapCream)
PedalKnob(552.5, 232.5, KnobCream, CapCream)
PedalLed(496, 184, 8, <1.0, 0.08, 0.03>)
Legend("VINTAGE", FontBold, 7.5, 440, 328, PedalTop, DidovInk)
Legend("MODERN", FontBold, 7.5, 552, 328, PedalTop, DidovInk)
MiniToggle(496, 328, (Modern ? 90 : -90))
Footswitch(504, 408, Pressed)
Legend("DIDOV", FontLogo, 31, 497, 462, PedalTop, DidovInk)

// -------------------------------------------------------------- SHI
#declare ShiPaint = texture { Paint(<0.72, 0.69, 0.60>) }
#declare ShiInk = <0.03, 0.03, 0.035>;
#declare KnobAlu = texture { BrushedMetal(<0.62, 0.63, 0.64>) }
#declare CapAlu = texture {
  pigment { onion color_map { [0 rgb 0.55] [0.5 rgb 0.68] [1 rgb 0.55] } scale 0.5 }
  normal { onion 0.25 scale 0.5 }
  finish { diffuse 0.6 specular 0.7 roughness 0.01 metallic brilliance 2 reflection { 0.12 metallic } }
}
Enclosure(700, 48, 950, 494, ShiPaint)
Legend("DRIVE", FontBold, 9, 760.5, 68, PedalTop, ShiInk)
Legend("AMOUNT", FontBold, 9, 888.5, 68, PedalTop, ShiInk)
Legend("FREQ", FontBold, 9, 824.5, 152, PedalTop, ShiInk)
PedalKnob(760.5, 120.5, KnobAlu, CapAlu)
PedalKnob(888.5, 120.5, KnobAlu, CapAlu)
PedalKnob(824.5, 200.5, KnobAlu, CapAlu)
PedalLed(824, 296, 8, <1.0, 0.08, 0.03>)
Footswitch(824, 344, Pressed)
Legend("SHI", FontLogo, 46, 825, 420, PedalTop, ShiInk)
Legend("DRIVE BAND", FontBold, 7, 825, 456, PedalTop, ShiInk)
#end

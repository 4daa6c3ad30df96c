// The amp page: the 7170 head (Head = 1) and the 777 head (Head = 0).
//
// Declared on the command line (see render.sh):
//   Head   1 = 7170, 0 = 777
//   Mode   0 = page (camera over CamX, CamY, CamW, CamH), 1 = knob face, 2 = channel icon
//   Lamp   0 = everything dark, 1 = 7170 power lamp only, 2 = every lamp lit
// Page coordinates are pixels of the 992 x 576 page, y down.

#include "common.inc"

#ifndef (Head) #declare Head = 1; #end
#ifndef (Mode) #declare Mode = 0; #end
#ifndef (Lamp) #declare Lamp = 0; #end
#ifndef (CamX) #declare CamX = 0; #declare CamY = 0; #declare CamW = PageW; #declare CamH = PageH; #end

#declare FontBold = "MontserratBold.ttf";
#declare FontMedium = "MontserratMedium.ttf";
#declare FontLogo = "JostBlack.ttf";

// ------------------------------------------------------------------ knobs
// Both knobs are centred on the origin, 47 px across, standing on z = 0.

// 7170: black disc with a knurled rim, a soft chamfer and a white pointer line.
#declare Knob7170 = union {
  difference {
    cylinder { 0, -z * 11, 23.5 }
    #local I = 0;
    #while (I < 60)
      cylinder { <0, 23.7, 1>, <0, 23.7, -12>, 0.55 rotate z * 6 * I }
      #local I = I + 1;
    #end
    texture { BlackPlastic }
  }
  cone { -z * 11, 23.0, -z * 14, 19.5 texture { BlackPlastic } }
  intersection {
    sphere { 0, 1 scale <19.6, 19.6, 1.2> translate -z * 14 }
    plane { z, -14 }
    texture { pigment { rgb 0.02 } finish { diffuse 0.55 specular 0.5 roughness 0.01 } }
  }
  // The pointer: a white line inlaid in the face from near the centre to the
  // chamfer, readable from arm's length.
  box { <-1.3, 4.5, -15.35>, <1.3, 19.4, -14>
    texture { pigment { rgb <0.93, 0.93, 0.90> } finish { diffuse 0.9 specular 0.1 } } }
}

// 777: fluted black bakelite skirt, a spun aluminium cap, a cream pointer line.
#declare Knob777 = union {
  union {
    cylinder { 0, -z * 9, 21 }
    #local I = 0;
    #while (I < 24)
      cylinder { <0, 21, 0>, <0, 21, -9>, 2.6 rotate z * 15 * I }
      #local I = I + 1;
    #end
    texture { pigment { rgb 0.025 } finish { diffuse 0.6 specular 0.55 roughness 0.008 } }
  }
  cone { -z * 9, 20, -z * 10.5, 18.5 texture { pigment { rgb 0.025 } finish { diffuse 0.6 specular 0.55 roughness 0.008 } } }
  cylinder { -z * 10, -z * 15, 13
    texture {
      pigment { onion color_map { [0 rgb 0.62] [0.5 rgb 0.74] [1 rgb 0.62] } scale 0.45 }
      normal { onion 0.3 scale 0.45 }
      finish { diffuse 0.6 specular 0.7 roughness 0.01 metallic brilliance 2 reflection { 0.12 metallic } }
    }
  }
  torus { 12.6, 0.6 rotate x * 90 translate -z * 14.6 texture { Chrome } }
  box { <-1.1, 13.8, -10.6>, <1.1, 21.5, -10.4> texture { pigment { rgb <0.92, 0.86, 0.72> } finish { diffuse 0.9 } } }
}

#declare KnobX7170 = array[9] { 208, 272, 336, 400, 464, 528, 592, 656, 720 }
#declare KnobX777 = array[9] { 136, 208, 288, 360, 432, 528, 600, 688, 776 }
#declare Names7170 = array[9] { "GAIN", "BLOOM", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" }
#declare Names777 = array[9] { "VOL 1", "VOL 2", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" }

// ------------------------------------------------------------ knob faces
#if (Mode = 1)
  camera { orthographic location <0, 0, -3000> direction z right x * 48 up y * 48 }
  RingLights(0, 0, 8, 1.1)
  Surroundings()
  object { #if (Head = 1) Knob7170 #else Knob777 #end }
#end

// ---------------------------------------------------------- channel icons
// A badge filling the 80 x 40 channel button, its corners rounded like the
// button's hover highlight (radius 12).
#macro RoundRect(L, T, R, B, Z0, Z1, Rad)
  union {
    box { P(L + Rad, T, Z0), P(R - Rad, B, Z1) }
    box { P(L, T + Rad, Z0), P(R, B - Rad, Z1) }
    cylinder { P(L + Rad, T + Rad, Z0), P(L + Rad, T + Rad, Z1), Rad }
    cylinder { P(R - Rad, T + Rad, Z0), P(R - Rad, T + Rad, Z1), Rad }
    cylinder { P(L + Rad, B - Rad, Z0), P(L + Rad, B - Rad, Z1), Rad }
    cylinder { P(R - Rad, B - Rad, Z0), P(R - Rad, B - Rad, Z1), Rad }
  }
#end
#if (Mode = 2)
  CameraRect(0, 0, 80, 40)
  PageLights()
  Surroundings()
  #if (Head = 1)
    object { RoundRect(0.5, 0.5, 79.5, 39.5, 0, -5, 12) texture { Chrome } }
    object { RoundRect(3, 3, 77, 37, -5, -6, 9.5)
      texture { pigment { rgb 0.03 } normal { bumps 0.3 scale 0.4 } finish { diffuse 0.7 specular 0.3 roughness 0.02 } } }
    RaisedText("7170", FontLogo, 15, 40, 20, -6, 2.5, Chrome)
  #else
    #declare IconGold = texture { pigment { rgb <0.85, 0.66, 0.32> } finish { diffuse 0.4 specular 0.9 roughness 0.004 metallic reflection { 0.45 metallic } } }
    object { RoundRect(0.5, 0.5, 79.5, 39.5, 0, -5, 12) texture { IconGold } }
    object { RoundRect(3, 3, 77, 37, -5, -6, 9.5) texture { Tolex(<0.80, 0.72, 0.56>) } }
    RaisedText("777", FontLogo, 15, 40, 20, -6, 2.5,
      texture { pigment { rgb <0.20, 0.12, 0.06> } finish { diffuse 0.6 specular 0.5 roughness 0.01 } })
  #end
#end

// ------------------------------------------------------------------ page
#if (Mode = 0)
CameraRect(CamX, CamY, CamW, CamH)
PageLights()
Surroundings()

// The wall behind the stack.
plane { z, 40
  texture {
    pigment { bozo color_map { [0 rgb 0.030] [1 rgb 0.045] } scale 60 }
    finish { diffuse 0.8 specular 0.02 }
  }
}

#if (Head = 1)
  #declare TolexC = <0.018, 0.018, 0.019>;
  #declare HeadTop = 36; #declare HeadBottom = 474;
  #declare PanelTop = 292; #declare PanelBottom = 446;
  #declare GrilleTop = 60; #declare GrilleBottom = 274;
  #declare HeadL = 16; #declare HeadR = 976;
#else
  #declare TolexC = <0.80, 0.72, 0.56>;
  #declare HeadTop = 28; #declare HeadBottom = 472;
  #declare PanelTop = 222; #declare PanelBottom = 430;
  #declare GrilleTop = 50; #declare GrilleBottom = 204;
  #declare HeadL = 8; #declare HeadR = 984;
#end

// Speaker cabinet under the head (its top shows along the bottom of the page).
object { RBox(P(6, 486, 0), P(986, 640, -26), 9) texture { Tolex(TolexC) } }
#declare PipingTex = texture { #if (Head = 1) Chrome #else pigment { rgb <0.86, 0.70, 0.42> } finish { diffuse 0.5 specular 0.8 roughness 0.006 metallic reflection { 0.3 metallic } } #end }
cylinder { P(20, 506, -26), P(972, 506, -26), 1.6 texture { PipingTex } }
// Metal corners of the cabinet.
#macro Corner(X, Y, Sx, Sy)
  intersection {
    sphere { 0, 22 scale <1, 1, 0.55> }
    box { <0, 0, -20>, <30 * Sx, 30 * Sy, 0> }
    translate P(X, Y, -22)
    texture { Chrome }
  }
#end
Corner(8, 488, 1, -1)
Corner(984, 488, -1, -1)
// Rubber feet of the head, resting on the cabinet.
box { P(70, HeadBottom - 4, -4), P(118, 487, -20) texture { Rubber } }
box { P(874, HeadBottom - 4, -4), P(922, 487, -20) texture { Rubber } }

// The head's shell.
object { RBox(P(HeadL, HeadTop, 0), P(HeadR, HeadBottom, -24), 10) texture { Tolex(TolexC) } }
Corner(HeadL + 2, HeadTop + 2, 1, -1)
Corner(HeadR - 2, HeadTop + 2, -1, -1)
Corner(HeadL + 2, HeadBottom - 2, 1, 1)
Corner(HeadR - 2, HeadBottom - 2, -1, 1)

// Piping round the grille.
#macro Piping(L, T, R, B, Z, Rad, Tex)
  union {
    cylinder { P(L, T, Z), P(R, T, Z), Rad }
    cylinder { P(R, T, Z), P(R, B, Z), Rad }
    cylinder { P(R, B, Z), P(L, B, Z), Rad }
    cylinder { P(L, B, Z), P(L, T, Z), Rad }
    sphere { P(L, T, Z), Rad } sphere { P(R, T, Z), Rad }
    sphere { P(R, B, Z), Rad } sphere { P(L, B, Z), Rad }
    texture { Tex }
  }
#end

#declare GL = HeadL + 28; #declare GR = HeadR - 28;
#if (Head = 1)
  // Perforated black steel grille.
  #declare Holes = function(X, Y) { sqrt(pow(mod(X, 6) - 3, 2) + pow(mod(Y + 3 * mod(floor(X / 6), 2), 6) - 3, 2)) }
  box { P(GL, GrilleTop, -22), P(GR, GrilleBottom, -25)
    texture {
      pigment { function { Holes(x, y) / 3 } color_map { [0 rgb 0.0] [0.40 rgb 0.0] [0.52 rgb 0.07] [1 rgb 0.085] } }
      normal { function { min(1, Holes(x, y) / 2) } 0.5 }
      finish { diffuse 0.6 specular 0.5 roughness 0.02 metallic }
    }
  }
  Piping(GL, GrilleTop, GR, GrilleBottom, -25, 2.4, Chrome)
  // Logo on a black enamel plate.
  object { RBox(P(352, 116, -25), P(640, 196, -29), 4) texture { BlackPlastic } }
  Piping(356, 120, 636, 192, -29, 1.2, Chrome)
  #declare LogoMetal = texture { pigment { rgb <0.80, 0.81, 0.82> } finish { diffuse 0.55 specular 0.8 roughness 0.006 metallic reflection { 0.3 metallic } brilliance 2 } }
  RaisedText("7170", FontLogo, 46, 496, 156, -29, 5, LogoMetal)
  Legend("VORTANE", FontBold, 10, 496, 234, -25.2, <0.75, 0.75, 0.77>)
  // Brushed aluminium control panel.
  object { RBox(P(40, PanelTop, -22), P(952, PanelBottom, -27), 2) texture { pigment { rgb 0.58 } finish { diffuse 0.6 specular 0.5 roughness 0.02 metallic } } }
  box { P(41.5, PanelTop + 1.5, -27.02), P(950.5, PanelBottom - 1.5, -27) texture { BrushedMetal(<0.60, 0.61, 0.62>) } }
  Screw(54, PanelTop + 14, -27, 4.5) Screw(938, PanelTop + 14, -27, 4.5)
  Screw(54, PanelBottom - 14, -27, 4.5) Screw(938, PanelBottom - 14, -27, 4.5)
  #declare PanelZ = -27;
  #declare Ink = <0.02, 0.02, 0.022>;
  #declare RowY = 376;
  #local I = 0;
  #while (I < 9)
    #local Cx = KnobX7170[I] + 24;
    Legend(Names7170[I], FontBold, 7.5, Cx, 328, PanelZ, Ink)
    KnobScale(Cx, RowY, 27, 31, 1.7, PanelZ, Ink)
    object { Knob7170 translate P(Cx, RowY, PanelZ) }
    #local I = I + 1;
  #end
  JackSocket(124, RowY, PanelZ, 10)
  Legend("INPUT", FontBold, 8.5, 124, 328, PanelZ, Ink)
  // Power and standby: lamps over bat switches inside (768, 304, 144, 112).
  Legend("POWER", FontBold, 7, 804, 318, PanelZ, Ink)
  Legend("STANDBY", FontBold, 7, 876, 318, PanelZ, Ink)
  Jewel(804, 344, PanelZ, 10, <1.0, 0.22, 0.05>, (Lamp >= 1))
  Jewel(876, 344, PanelZ, 10, <1.0, 0.50, 0.10>, (Lamp >= 2))
  BatToggle(804, 386, PanelZ, 6, (Lamp >= 1))
  BatToggle(876, 386, PanelZ, 6, (Lamp >= 2))
#else
  // Woven grille cloth, wheat and brown.
  box { P(GL, GrilleTop, -22), P(GR, GrilleBottom, -25)
    texture {
      pigment { function { 0.5 + 0.25 * sin(x * 2.2) + 0.25 * sin(y * 2.2 + 1.57 * (sin(x * 1.1) > 0)) }
        color_map { [0 rgb <0.10, 0.06, 0.03>] [0.5 rgb <0.36, 0.24, 0.12>] [1 rgb <0.55, 0.40, 0.22>] } }
      normal { function { 0.5 + 0.25 * sin(x * 2.2) + 0.25 * sin(y * 2.2) } 0.5 }
      finish { diffuse 0.85 specular 0.04 }
    }
  }
  #declare Gold = texture { pigment { rgb <0.86, 0.68, 0.36> } finish { diffuse 0.45 specular 0.9 roughness 0.005 metallic reflection { 0.4 metallic } brilliance 2 } }
  Piping(GL, GrilleTop, GR, GrilleBottom, -25, 2.4, Gold)
  RaisedText("777", FontLogo, 52, 496, 122, -25, 5, Gold)
  Legend("VORTANE", FontBold, 9, 496, 182, -25.2, <0.86, 0.74, 0.52>)
  // Black painted steel panel with cream legends.
  object { RBox(P(32, PanelTop, -22), P(968, PanelBottom, -27), 2) texture { Paint(<0.035, 0.033, 0.032>) } }
  Piping(34, PanelTop + 2, 966, PanelBottom - 2, -27, 1.0, Gold)
  Screw(48, PanelTop + 16, -27, 4.5) Screw(952, PanelTop + 16, -27, 4.5)
  Screw(48, PanelBottom - 16, -27, 4.5) Screw(952, PanelBottom - 16, -27, 4.5)
  #declare PanelZ = -27;
  #declare Ink = <0.90, 0.82, 0.64>;
  #declare RowY = 360;
  #local I = 0;
  #while (I < 9)
    #local Cx = KnobX777[I] + 24;
    Legend(Names777[I], FontBold, 7.5, Cx, 312, PanelZ, Ink)
    KnobScale(Cx, RowY, 27, 31, 1.7, PanelZ, Ink)
    object { Knob777 translate P(Cx, RowY, PanelZ) }
    #local I = I + 1;
  #end
  JackSocket(80, RowY, PanelZ, 10)
  Legend("INPUT", FontBold, 8.5, 80, 312, PanelZ, Ink)
  // Pilot lamp over the power switch inside (832, 240, 128, 160).
  Jewel(896, 284, PanelZ, 15, <1.0, 0.30, 0.04>, (Lamp >= 1))
  BatToggle(896, 350, PanelZ, 8, (Lamp >= 1))
  Legend("POWER", FontBold, 8, 896, 390, PanelZ, Ink)
#end
#end

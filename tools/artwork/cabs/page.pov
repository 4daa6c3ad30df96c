// The cabs page (992 x 576 drawn pixels, rendered at twice that): a powder-coated steel panel with
// the post-cabinet EQ card screwed on top (eleven fader slots with their scales; the code draws the
// caps and the captions), the EQ and UNMUD push-button switches with their LEDs unlit, and machined
// bays under everything the code draws itself: the two cabinet selectors, RANDO, the VOL and DELAY
// knobs, the power and phase buttons, the blend and ROOM bars.
//
// Declared on the command line: EqLit and UnmudLit (1 lights that switch's LED) and, for the lit
// overlays, a crop (CropX, CropY, CropW, CropH) of the page; the lights stay where they are for the
// whole page, so a cropped render matches the full one pixel for pixel.

#include "look.inc"

#ifndef (EqLit) #declare EqLit = 0; #end
#ifndef (UnmudLit) #declare UnmudLit = 0; #end
#ifndef (CropX) #declare CropX = 0; #end
#ifndef (CropY) #declare CropY = 0; #end
#ifndef (CropW) #declare CropW = 992; #end
#ifndef (CropH) #declare CropH = 576; #end

PanelCamera (CropX, CropY, CropW, CropH)
PanelLights (496, 288, 900)

// ---- materials --------------------------------------------------------------------------------

#declare PowderCoat = texture {
    pigment { granite color_map { [0 rgb 0.0062] [1 rgb 0.0080] } scale 2.5 }
    normal { granite 0.12 scale 1.2 }
    finish { ambient 0.12 diffuse 0.75 specular 0.02 roughness 0.05 }
}

#declare CardPlate = texture {
    pigment {
        bozo
        color_map { [0 rgb <0.0200, 0.0205, 0.0225>] [0.5 rgb <0.0230, 0.0235, 0.0255>] [1 rgb <0.0195, 0.0200, 0.0220>] }
        scale <300, 0.8, 40>
    }
    normal { bumps 0.01 scale <120, 0.4, 20> }
    finish { ambient 0.12 diffuse 0.75 specular 0.12 roughness 0.02 }
}

// The frames round the faders: printed a shade darker than the scales.
#declare FramePaint = texture {
    pigment { rgb <0.26, 0.26, 0.255> }
    finish { ambient 0.15 diffuse 0.8 specular 0.1 roughness 0.05 }
}

#declare SlotBlack = texture { pigment { rgb 0.002 } finish { ambient 0.05 diffuse 0.5 } }

#declare ScrewSteel = texture {
    pigment { rgb 0.30 }
    normal { bumps 0.15 scale 0.5 }
    finish { ambient 0.12 diffuse 0.6 specular 0.6 roughness 0.01 metallic }
}

#declare Rubber = texture {
    pigment { granite color_map { [0 rgb 0.016] [1 rgb 0.021] } scale 1.5 }
    finish { ambient 0.12 diffuse 0.8 specular 0.15 roughness 0.05 }
}

#declare PlateButton = texture {
    pigment { rgb 0.020 }
    normal { granite 0.08 scale 1.5 }
    finish { ambient 0.12 diffuse 0.8 specular 0.12 roughness 0.04 }
}

#macro Screw (CX, CY)
    object { Disc (CX, CY, 5.5, -5.5, -3) texture { ScrewSteel } }
    box { <-4.2, -0.7, -5.8>, <4.2, 0.7, -5.2> rotate z * 35 translate <CX, -CY, 0> texture { SlotBlack } }
#end

// ---- the panel and its bays ---------------------------------------------------------------------

#declare SelectorBays = merge {
    RoundRect (42, 386, 396, 52, 18, -1, 2.5)
    RoundRect (554, 386, 396, 52, 18, -1, 2.5)
    // The four knobs (the knob's ring reaches 30 pixels from its centre).
    Disc (136, 480, 34, -1, 2.5)
    Disc (328, 480, 34, -1, 2.5)
    Disc (648, 480, 34, -1, 2.5)
    Disc (840, 480, 34, -1, 2.5)
    // Power and phase buttons of each cabinet.
    RoundRect (178, 450, 108, 52, 16, -1, 2.5)
    RoundRect (690, 450, 108, 52, 16, -1, 2.5)
    // Channels of the blend and ROOM bars (the code draws the track and the thumb).
    RoundRect (392, 463, 208, 24, 12, -1, 2.5)
    RoundRect (392, 511, 208, 24, 12, -1, 2.5)
    texture { BayFloor }
}

// The legends are printed from masks that render.sh makes.
#declare Masks = "build/artwork/masks/";

difference {
    box { <-10, -586, 0>, <1002, 10, 20> }
    object { SelectorBays }
    texture { PowderCoat }
}

// Legends over the selectors.
Decal (concat (Masks, "cabs-CAB1.png"), 190, 363, 100, 20, 0)
Decal (concat (Masks, "cabs-CAB2.png"), 702, 363, 100, 20, 0)

// RANDO's resting plate (the code draws its hover fill and its text).
object { RoundRect (448, 392, 96, 40, 12, -2.5, 0) texture { PlateButton } }

// ---- the EQ card ----------------------------------------------------------------------------------

// Bar centres: the card's column x plus the card's x of 16.
#declare BarX = array[11] { 112, 192, 272, 344, 416, 496, 576, 648, 720, 800, 880 };
#declare Top = 64;      // the cap's centre at the top of the range
#declare Bottom = 240;  // and at the bottom

// The slots end just past the caps' travel, so the captions below them (their glyphs from y 246
// on) keep clear of the slots' ends.
#declare SlotTop = Top - 3;
#declare SlotBottom = Bottom + 1;

#declare CardCuts = merge {
    #for (I, 0, 10)
        RoundRect (BarX[I] - 4, SlotTop, 8, SlotBottom - SlotTop, 4, -5, 8)
    #end
    // The line between the EQ faders and UNMUD, halfway between their frames.
    RoundRect (837.5, 44, 1, 196, 0.5, -5, 0.6)
    texture { SlotBlack }
}

difference {
    object { RoundRect (16, 16, 960, 272, 14, -4, 0.5) }
    object { CardCuts }
    texture { CardPlate }
}

// The slots' black lining, seen through the card.
#for (I, 0, 10)
    object { RoundRect (BarX[I] - 4, SlotTop, 8, SlotBottom - SlotTop, 4, -0.3, 0.2) texture { SlotBlack } }
#end

// Scales beside each slot: nine ticks, the middle one longer.
union {
    #for (I, 0, 10)
        #for (T, 0, 8)
            #declare Ty = Top + T * (Bottom - Top) / 8;
            #declare L = (T = 4 ? 9 : (mod (T, 2) = 0 ? 7 : 4.5));
            box { <BarX[I] - 10 - L, -Ty - 0.6, -4.3>, <BarX[I] - 10, -Ty + 0.6, -3.9> }
            box { <BarX[I] + 10, -Ty - 0.6, -4.3>, <BarX[I] + 10 + L, -Ty + 0.6, -3.9> }
        #end
    #end
    texture { LegendPaint }
}

// A printed frame round each fader, its scale and its caption: the captions (the widest, "UNMUD",
// 59 pixels; the bands' up to 51) sit inside with a margin of 5 pixels or more on every side. The
// UNMUD frame is wider than the EQ's; neighbouring frames stay 8 pixels or more apart.
#declare FrameL = 1.0;
#declare FrameTop = 40;
#declare FrameBottom = 264;
union {
    #for (I, 0, 10)
        #declare Half = (I = 10 ? 36 : 32);
        #declare L = BarX[I] - Half;
        #declare R = BarX[I] + Half;
        box { <L, -FrameTop, -4.25>, <R, -FrameTop - FrameL, -3.9> }
        box { <L, -FrameBottom + FrameL, -4.25>, <R, -FrameBottom, -3.9> }
        box { <L, -FrameBottom, -4.25>, <L + FrameL, -FrameTop, -3.9> }
        box { <R - FrameL, -FrameBottom, -4.25>, <R, -FrameTop, -3.9> }
    #end
    texture { FramePaint }
}

Screw (30, 30)
Screw (962, 30)
Screw (30, 274)
Screw (962, 274)

// ---- the EQ and UNMUD switches ---------------------------------------------------------------

#macro Switch (X, Y, Mask, LedColour, Lit)
    // Module plate, the LED in its bezel, the push button with its legend.
    object { RoundRect (X + 4, Y + 4, 104, 88, 12, -2, 0) texture { CardPlate } }
    object { Disc (X + 56, Y + 22, 7.5, -4, -2) texture { ScrewSteel } }
    #if (Lit)
        object { Disc (X + 56, Y + 22, 5.2, -5.5, -4) LitLens (LedColour) }
        Halo (X + 56, Y + 22, 20, LedColour, 0.7)
    #else
        object { Disc (X + 56, Y + 22, 5.2, -5.5, -4) DarkLens (LedColour) }
    #end
    object { RoundRect (X + 16, Y + 40, 80, 44, 9, -7, -2) texture { Rubber } }
    Decal (concat (Masks, Mask), X + 16, Y + 40, 80, 44, -7)
#end

Switch (345, 287, "cabs-EQ.png", <0.35, 1.0, 0.45>, EqLit)
Switch (544, 287, "cabs-UNMUD.png", <1.0, 0.35, 0.72>, UnmudLit)

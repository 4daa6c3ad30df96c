// The rack page: three rack units (TIME delay, ZIVEV reverb, ROREVO chorus) in an open rack.
//
// Units: one unit = one pixel of the 992 x 576 page. Scene x = page x, scene y = -page y, the panel
// fronts lie at z = 0 and raised parts come toward the camera (negative z). Control positions below
// are the rectangles the page places its controls in; the backgrounds are rendered at twice that.
//
// Declared from the command line (render.sh):
//   CAM_X, CAM_Y, CAM_W, CAM_H   page rectangle the orthographic camera frames (default: whole page)
//   SW_ON    1: the three on switches up with their lamps lit
//   MS       1: the stereo switch thrown down to MONO
//   SYNC     1: the sync lamp lit
//   MOD      0: both modulation lamps dark, 1: CHO lit, 2: VIB lit
//   POST     1: the chorus pre/post lamp lit
//   FACE     0: the whole panel; 1, 2, 3: only the pointer mark of the delay, reverb or chorus knob
//            (rendered with +UA: transparent everywhere else)

#version 3.7;

#ifndef (CAM_X) #declare CAM_X = 0; #end
#ifndef (CAM_Y) #declare CAM_Y = 0; #end
#ifndef (CAM_W) #declare CAM_W = 992; #end
#ifndef (CAM_H) #declare CAM_H = 576; #end
#ifndef (SW_ON) #declare SW_ON = 0; #end
#ifndef (MS)    #declare MS = 0; #end
#ifndef (SYNC)  #declare SYNC = 0; #end
#ifndef (MOD)   #declare MOD = 0; #end
#ifndef (POST)  #declare POST = 0; #end
#ifndef (FACE)  #declare FACE = 0; #end
#ifndef (LIST)  #declare LIST = 0; #end   // 1: only list the legends (render.sh makes their masks)

#declare FontBold   = "Resources/Fonts/MontserratBold.ttf";
#declare FontBlack  = "Resources/Fonts/JostBlack.ttf";

global_settings {
    assumed_gamma 1.0
    max_trace_level 6
}

// ---------------------------------------------------------------------------------------------
// Camera and lights (one look for every page: key from the upper left in front, soft fill right)

camera {
    orthographic
    location <CAM_X + CAM_W / 2, -(CAM_Y + CAM_H / 2), -2000>
    direction <0, 0, 1>
    right <CAM_W, 0, 0>
    up <0, CAM_H, 0>
}

#declare PageCentre = <496, -288, 0>;

light_source {
    PageCentre + <-1, 1.2, -2> * 700
    color rgb <1.0, 0.96, 0.90> * 1.15
    area_light <260, 0, 0>, <0, 260, 0>, 6, 6
    adaptive 1
    circular
    orient
}

light_source {
    PageCentre + <1.6, 0.3, -2> * 700
    color rgb <0.86, 0.90, 1.0> * 0.30
    shadowless
}

// Seen only in reflections of the metal parts: a dim room, brighter above. Left out of the knob
// faces, which must stay transparent around their marks.
#if (FACE = 0)
sky_sphere {
    pigment {
        gradient y
        color_map {
            [0.00 rgb 0.02]
            [0.50 rgb 0.10]
            [0.75 rgb 0.55]
            [1.00 rgb 0.85]
        }
        translate <0, -0.5, 0> scale 2
    }
}
#end

// ---------------------------------------------------------------------------------------------
// Helpers

#macro P(px, py) <px, -(py), 0> #end   // a page point on the panel plane

// A box with every edge rounded by R (A and B are opposite corners, A < B componentwise).
#macro RoundBox(A, B, R)
    merge {
        box { <A.x + R, A.y, A.z + R>, <B.x - R, B.y, B.z - R> }
        box { <A.x, A.y + R, A.z + R>, <B.x, B.y - R, B.z - R> }
        box { <A.x + R, A.y + R, A.z>, <B.x - R, B.y - R, B.z> }
        cylinder { <A.x + R, A.y + R, A.z + R>, <B.x - R, A.y + R, A.z + R>, R }
        cylinder { <A.x + R, B.y - R, A.z + R>, <B.x - R, B.y - R, A.z + R>, R }
        cylinder { <A.x + R, A.y + R, B.z - R>, <B.x - R, A.y + R, B.z - R>, R }
        cylinder { <A.x + R, B.y - R, B.z - R>, <B.x - R, B.y - R, B.z - R>, R }
        cylinder { <A.x + R, A.y + R, A.z + R>, <A.x + R, B.y - R, A.z + R>, R }
        cylinder { <B.x - R, A.y + R, A.z + R>, <B.x - R, B.y - R, A.z + R>, R }
        cylinder { <A.x + R, A.y + R, B.z - R>, <A.x + R, B.y - R, B.z - R>, R }
        cylinder { <B.x - R, A.y + R, B.z - R>, <B.x - R, B.y - R, B.z - R>, R }
        cylinder { <A.x + R, A.y + R, A.z + R>, <A.x + R, A.y + R, B.z - R>, R }
        cylinder { <B.x - R, A.y + R, A.z + R>, <B.x - R, A.y + R, B.z - R>, R }
        cylinder { <A.x + R, B.y - R, A.z + R>, <A.x + R, B.y - R, B.z - R>, R }
        cylinder { <B.x - R, B.y - R, A.z + R>, <B.x - R, B.y - R, B.z - R>, R }
        sphere { <A.x + R, A.y + R, A.z + R>, R }
        sphere { <B.x - R, A.y + R, A.z + R>, R }
        sphere { <A.x + R, B.y - R, A.z + R>, R }
        sphere { <B.x - R, B.y - R, A.z + R>, R }
        sphere { <A.x + R, A.y + R, B.z - R>, R }
        sphere { <B.x - R, A.y + R, B.z - R>, R }
        sphere { <A.x + R, B.y - R, B.z - R>, R }
        sphere { <B.x - R, B.y - R, B.z - R>, R }
    }
#end

// Printed legends. The fonts' glyphs are built from overlapping contours, which POV-Ray's own text
// object fills even-odd (holes where strokes cross, as in A, K, E and R), so the legends are printed
// from masks that FreeType rasterises instead: a LIST pass writes every legend's font, tracking and
// text to legends.txt; render.sh makes one mask per legend and legends.inc with, per legend, its key,
// the mask's width over its height, its height in ems and its baseline as a fraction of its height.
// Each legend is a thin slab just in front of the panel, centred on Cx, its baseline at page y.
#if (LIST)
    #fopen LegendList "build/artwork/rack/legends.txt" write
#else
    #include "build/artwork/rack/legends.inc"
#end

#macro LegendA(Str, Font, Size, Cx, Baseline, Col, Track)
    #local Key = concat(Font, "|", str(Track, 0, 2), "|", Str);
    #if (LIST)
        #write (LegendList, Key, "\n")
    #else
        #local I = -1;
        #for (J, 0, dimension_size(LegendKeys, 1) - 1)
            #if (strcmp(LegendKeys[J], Key) = 0) #local I = J; #end
        #end
        #if (I < 0) #error concat("no mask for legend ", Key, ": run render.sh") #end
        #local H = Size * LegendEms[I];
        #local W = H * LegendAspect[I];
        // each slab at its own depth: the clear parts of overlapping slabs must not coincide
        #local Z = -0.03 - 0.004 * I;
        box {
            <0, 0, Z - 0.002>, <1, 1, Z>
            texture {
                pigment {
                    image_pattern { png concat("build/artwork/rack/legend-", str(I, 0, 0), ".png") interpolate 2 }
                    color_map { [0 rgbt <1, 1, 1, 1>] [1 color Col] }
                }
                // no highlight: it would show on the clear parts of the slab too
                finish { ambient 0 diffuse 0.85 }
            }
            scale <W, H, 1>
            translate <Cx - W / 2, -(Baseline) - H * (1 - LegendBase[I]), 0>
            no_shadow
        }
    #end
#end
#macro Legend(Str, Font, Size, Cx, Baseline, Col) LegendA(Str, Font, Size, Cx, Baseline, Col, 0) #end

// ---------------------------------------------------------------------------------------------
// Materials

#declare BrushedAlu = texture {
    pigment {
        bumps
        color_map { [0 rgb <0.46, 0.47, 0.48>] [1 rgb <0.56, 0.57, 0.58>] }
        scale <220, 0.8, 1>
    }
    normal { bumps 0.12 scale <120, 0.5, 1> }
    finish { ambient 0 diffuse 0.75 specular 0.55 roughness 0.012 metallic 0.6 reflection { 0.06 metallic } brilliance 1.6 }
}

// anodised over a fine brushed grain
#macro Anodised(Col)
    texture {
        pigment { bumps color_map { [0 rgb Col * 0.96] [1 rgb Col * 1.04] } scale <260, 1.2, 1> }
        normal { bumps 0.045 scale <120, 0.6, 1> }
        finish { ambient 0 diffuse 0.80 specular 0.35 roughness 0.03 metallic 0.5 reflection { 0.04 metallic } }
    }
#end

#declare AluEdge = texture {
    pigment { rgb 0.51 }
    finish { ambient 0 diffuse 0.75 specular 0.55 roughness 0.012 metallic 0.6 reflection { 0.06 metallic } brilliance 1.6 }
}

#macro AnodisedEdge(Col)
    texture {
        pigment { rgb Col }
        finish { ambient 0 diffuse 0.80 specular 0.35 roughness 0.03 metallic 0.5 reflection { 0.04 metallic } }
    }
#end

#declare BlackPaint = texture {
    pigment { rgb 0.010 }
    normal { granite 0.05 scale 3 }
    finish { ambient 0 diffuse 0.7 specular 0.18 roughness 0.06 }
}

#declare Chrome = texture {
    pigment { rgb 0.72 }
    finish { ambient 0 diffuse 0.25 specular 0.9 roughness 0.004 metallic 0.9 reflection { 0.55 metallic } brilliance 3 }
}

#declare SatinSteel = texture {
    pigment { rgb 0.55 }
    finish { ambient 0 diffuse 0.55 specular 0.6 roughness 0.02 metallic 0.7 reflection { 0.20 metallic } brilliance 2 }
}

#declare RackBlack = texture {
    pigment { rgb 0.018 }
    normal { granite 0.15 scale 2.5 }
    finish { ambient 0 diffuse 0.6 specular 0.10 roughness 0.08 }
}

// ---------------------------------------------------------------------------------------------
// Rack: dark interior, two vertical rails, vented blank panels above and below the units

#declare RackFrame = union {
    // the cavity behind the rails
    box { <-20, 20, 40>, <1012, -600, 60> texture { pigment { rgb 0.010 } finish { ambient 0 diffuse 0.5 } } }
    // the rails, with square cage holes every 16 px
    #for (Side, 0, 1)
        #local X0 = (Side = 0 ? 6 : 926);
        difference {
            box { <X0, 10, 4>, <X0 + 60, -590, 10> }
            #for (I, 0, 36)
                box { <X0 + 22, -(I * 16 + 2), 3>, <X0 + 34, -(I * 16 + 12), 11> }
            #end
            texture { SatinSteel }
            texture {
                pigment { rgb 0.40 }
                finish { ambient 0 diffuse 0.6 specular 0.3 roughness 0.04 metallic 0.4 }
            }
        }
    #end
}

#macro Screw(Cx, Cy)
    union {
        // washer
        cylinder { <Cx, -(Cy), 0.01>, <Cx, -(Cy), -1.2>, 7.6 texture { SatinSteel } }
        difference {
            intersection {
                sphere { <0, 0, 0>, 1 scale <6.2, 6.2, 3.4> }
                plane { z, 0 }
            }
            box { <-4.4, -0.8, -5>, <4.4, 0.8, -1.6> }
            box { <-0.8, -4.4, -5>, <0.8, 4.4, -1.6> }
            translate <Cx, -(Cy), -1.2>
            texture { Chrome }
        }
    }
#end

// A full-width blank panel with a row of vent slots, between page rows Y0 and Y1.
#macro VentPanel(Y0, Y1)
    union {
        difference {
            RoundBox(<16, -(Y1), 0>, <976, -(Y0), 6>, 2.0)
            #local Cy = -(Y0 + Y1) / 2;
            #for (I, 0, 27)
                #local Sx = 150 + I * 25;
                union {
                    box { <Sx - 1, Cy - 9, -1>, <Sx + 1, Cy + 9, 7> }
                    cylinder { <Sx, Cy - 9, -1>, <Sx, Cy - 9, 7>, 3.2 }
                    cylinder { <Sx, Cy + 9, -1>, <Sx, Cy + 9, 7>, 3.2 }
                    box { <Sx - 3.2, Cy - 9, -1>, <Sx + 3.2, Cy + 9, 7> }
                }
            #end
            texture { BlackPaint }
        }
        Screw(36, (Y0 + Y1) / 2)
        Screw(956, (Y0 + Y1) / 2)
    }
#end

// A rack unit faceplate from page row Y0 to Y1 with its ears and four screws.
// The grain covers the flat front only: on the rounded edges it would sparkle.
#macro Faceplate(Y0, Y1, Tex, EdgeTex)
    union {
        object { RoundBox(<16, -(Y1), 0>, <976, -(Y0), 6>, 2.4) texture { EdgeTex } }
        box { <18.4, -(Y1) + 2.4, -0.001>, <973.6, -(Y0) - 2.4, 1> texture { Tex } }
        // the folded ears read as a slightly recessed strip
        box { <56, -(Y1) + 3, -0.02>, <57, -(Y0) - 3, 0> texture { pigment { rgb 0 } finish { ambient 0 diffuse 0 } } no_shadow }
        box { <935, -(Y1) + 3, -0.02>, <936, -(Y0) - 3, 0> texture { pigment { rgb 0 } finish { ambient 0 diffuse 0 } } no_shadow }
        Screw(36, Y0 + 24)
        Screw(36, Y1 - 24)
        Screw(956, Y0 + 24)
        Screw(956, Y1 - 24)
    }
#end

// ---------------------------------------------------------------------------------------------
// Knobs. Each body is turned (round), so the page can rotate only the pointer face over it.

#macro KnobScale(Cx, Cy, HalfTravelDeg, Col)
    // eleven ticks on the panel around the knob, over its travel (0 = straight up, clockwise)
    union {
        #for (I, 0, 10)
            #local A = -HalfTravelDeg + I * HalfTravelDeg / 5;
            #local L = ((I = 0 | I = 5 | I = 10) ? 4.6 : 3.2);
            box { <-0.7, 33, -0.06>, <0.7, 33 + L, -0.02> rotate <0, 0, -A> }
        #end
        translate <Cx, -(Cy), 0>
        pigment { color Col }
        finish { ambient 0 diffuse 0.85 }
        no_shadow
    }
#end

// black anodised knob: knurled cone skirt, flat machined cap
#macro DelayKnob(Cx, Cy)
    union {
        cylinder { <0, 0, 0.01>, <0, 0, -1.5>, 31.5 texture { pigment { rgb 0.02 } finish { ambient 0 diffuse 0.5 specular 0.2 roughness 0.05 } } }
        cone {
            <0, 0, -1.5>, 31, <0, 0, -9>, 27
            texture {
                pigment { rgb 0.045 }
                normal { radial 0.9 frequency 60 sine_wave rotate <90, 0, 0> }
                finish { ambient 0 diffuse 0.6 specular 0.6 roughness 0.015 metallic 0.5 reflection { 0.08 metallic } }
            }
        }
        cylinder { <0, 0, -9>, <0, 0, -19>, 24.5 }
        torus { 23.5, 1.0 rotate <90, 0, 0> translate <0, 0, -19> }
        cylinder { <0, 0, -19>, <0, 0, -20>, 23.5 }
        texture {
            pigment { rgb 0.06 }
            normal { onion 0.12 scale 0.7 }
            finish { ambient 0 diffuse 0.6 specular 0.7 roughness 0.01 metallic 0.7 reflection { 0.10 metallic } brilliance 2 }
        }
        translate <Cx, -(Cy), 0>
    }
#end
#declare DelayKnobTop = -20;

// silver knob: satin skirt, machined cap
#macro ReverbKnob(Cx, Cy)
    union {
        cone {
            <0, 0, 0.01>, 30, <0, 0, -7>, 27
            texture {
                pigment { rgb 0.55 }
                normal { radial 0.7 frequency 72 sine_wave rotate <90, 0, 0> }
                finish { ambient 0 diffuse 0.6 specular 0.7 roughness 0.01 metallic 0.8 reflection { 0.25 metallic } brilliance 2 }
            }
        }
        cylinder { <0, 0, -7>, <0, 0, -17>, 23 }
        torus { 22, 1.0 rotate <90, 0, 0> translate <0, 0, -17> }
        cylinder { <0, 0, -17>, <0, 0, -18>, 22 }
        texture {
            pigment { rgb 0.70 }
            normal { onion 0.15 scale 0.6 }
            finish { ambient 0 diffuse 0.55 specular 0.8 roughness 0.008 metallic 0.85 reflection { 0.30 metallic } brilliance 2.5 }
        }
        translate <Cx, -(Cy), 0>
    }
#end
#declare ReverbKnobTop = -18;

// black bakelite knob: fluted skirt, domed glossy cap
#macro ChorusKnob(Cx, Cy)
    union {
        cylinder { <0, 0, 0.01>, <0, 0, -4>, 31 }
        torus { 29, 2 rotate <90, 0, 0> translate <0, 0, -4> }
        cylinder {
            <0, 0, -4>, <0, 0, -14>, 25
            normal { radial 0.6 frequency 24 triangle_wave rotate <90, 0, 0> }
        }
        intersection {
            sphere { <0, 0, 0>, 1 scale <25, 25, 7> }
            plane { z, 0 }
            translate <0, 0, -14>
        }
        texture {
            pigment { rgb 0.022 }
            finish { ambient 0 diffuse 0.5 specular 0.9 roughness 0.004 reflection { 0.10 } }
        }
        translate <Cx, -(Cy), 0>
    }
#end
#declare ChorusKnobTop = -21;

// Pointer marks (the only thing on the knob faces): painted, pointing up at angle 0.
#declare MarkPaint = finish { ambient 0.12 diffuse 0.8 specular 0.15 roughness 0.05 }

#macro DelayMark(Cx, Cy)
    union {
        box { <-1.6, 0, -0.2>, <1.6, 21.5, 0> }
        cylinder { <0, 21.5, -0.2>, <0, 21.5, 0>, 1.6 }
        cylinder { <0, 0, -0.2>, <0, 0, 0>, 1.6 }
        pigment { rgb <0.93, 0.92, 0.88> }
        finish { MarkPaint }
        translate <Cx, -(Cy), DelayKnobTop - 0.05>
    }
#end

#macro ReverbMark(Cx, Cy)
    union {
        box { <-1.9, 10, -0.2>, <1.9, 19.5, 0> }
        cylinder { <0, 10, -0.2>, <0, 10, 0>, 1.9 }
        cylinder { <0, 19.5, -0.2>, <0, 19.5, 0>, 1.9 }
        pigment { rgb 0.02 }
        finish { MarkPaint }
        translate <Cx, -(Cy), ReverbKnobTop - 0.05>
    }
#end

#macro ChorusMark(Cx, Cy)
    cylinder {
        <0, 17.5, -0.2>, <0, 17.5, 0>, 3.0
        pigment { rgb <0.95, 0.91, 0.80> }
        finish { MarkPaint }
        translate <Cx, -(Cy), ChorusKnobTop + 0.5>
    }
#end

// ---------------------------------------------------------------------------------------------
// Lamps: a domed lens in a chrome bezel; lit, the lens glows and a soft halo lies on the panel
// (the halo stays inside the lamp's own control rectangle so the lit pictures tile cleanly).

#macro Lamp(Cx, Cy, R, Col, Lit, HaloR)
    union {
        torus { R + 1.1, 1.1 rotate <90, 0, 0> translate <0, 0, -1.1> texture { Chrome } }
        cylinder { <0, 0, 0.01>, <0, 0, -0.6>, R + 2.6 texture { SatinSteel } }
        intersection {
            sphere { <0, 0, 0>, 1 scale <R, R, R * 0.7> }
            plane { z, 0 }
            #if (Lit)
                texture {
                    pigment { color (Col * 0.55 + <1, 1, 1> * 0.45) }
                    finish { ambient 0 emission 1.25 diffuse 0.2 specular 0.6 roughness 0.01 }
                }
            #else
                texture {
                    pigment { color Col * 0.16 }
                    finish { ambient 0 diffuse 0.35 specular 0.8 roughness 0.006 reflection { 0.08 } }
                }
                texture {
                    pigment {
                        spherical
                        color_map { [0 rgbt <0, 0, 0, 1>] [1 rgbt <Col.red, Col.green, Col.blue, 0.6> * <0.35, 0.35, 0.35, 1>] }
                        scale R * 0.9 translate <-R * 0.25, R * 0.25, 0>
                    }
                    finish { ambient 0 diffuse 0.3 }
                }
            #end
        }
        #if (Lit)
            // the glow over the bezel and the panel
            disc {
                <0, 0, -R * 0.75 - 0.3>, <0, 0, -1>, HaloR
                texture {
                    pigment {
                        spherical poly_wave 1.8
                        color_map { [0 rgbt <Col.red, Col.green, Col.blue, 1>] [0.55 rgbt <Col.red, Col.green, Col.blue, 0.55>] [0.85 rgbt <Col.red * 1.2, Col.green * 1.2, Col.blue * 1.2, 0.0>] [1 rgbt <1, 1, 1, 0> * 0.5 + Col * 0.9] }
                        scale HaloR
                    }
                    finish { ambient 0 emission 1 diffuse 0 }
                }
                no_shadow
            }
        #end
        translate <Cx, -(Cy), 0>
    }
#end

// ---------------------------------------------------------------------------------------------
// Toggle switch: hex nut on a threaded bush, a chrome bat lever thrown up or down.

#macro Toggle(Cx, Cy, Up)
    #local Tilt = (Up ? 32 : -32);
    union {
        cylinder { <0, 0, 0.01>, <0, 0, -0.8>, 12.5 texture { SatinSteel } }
        intersection {
            box { <-9.6, -20, 0.01>, <9.6, 20, -3.6> }
            box { <-9.6, -20, 0.01>, <9.6, 20, -3.6> rotate <0, 0, 60> }
            box { <-9.6, -20, 0.01>, <9.6, 20, -3.6> rotate <0, 0, -60> }
            cylinder { <0, 0, 0.02>, <0, 0, -3.7>, 10.8 }
            translate <0, 0, -0.8>
            texture { Chrome }
        }
        cylinder { <0, 0, -4.4>, <0, 0, -7.5>, 6.0 texture { SatinSteel } }
        torus { 5.2, 0.9 rotate <90, 0, 0> translate <0, 0, -7.5> texture { Chrome } }
        union {
            sphere { <0, 0, 0>, 3.4 }
            cone { <0, 0, 0>, 3.3, <0, 0, -17>, 2.3 }
            sphere { <0, 0, -18>, 3.9 }
            rotate <Tilt, 0, 0>
            translate <0, 0, -7.0>
            texture { Chrome }
        }
        translate <Cx, -(Cy), 0>
    }
#end

// On switch of a unit: its lamp at the top of the control rectangle, the toggle below.
#macro OnSwitch(X, Y, On)
    union {
        Lamp(X + 32, Y + 12, 3.4, <1.0, 0.10, 0.05>, On, 12)
        Toggle(X + 32, Y + 44, On)
    }
#end

// ---------------------------------------------------------------------------------------------
// Modulation button of the delay: two lamps (CHO, VIB) above a round push cap.

#macro ModButton(X, Y, Which, Col)
    union {
        Legend("CHO", FontBold, 7.5, X + 18, Y + 8, Col)
        Legend("VIB", FontBold, 7.5, X + 46, Y + 8, Col)
        Lamp(X + 18, Y + 20, 3.2, <0.25, 1.0, 0.15>, (Which = 1), 11)
        Lamp(X + 46, Y + 20, 3.2, <0.25, 1.0, 0.15>, (Which = 2), 11)
        // push button: satin ring, black cap with a slight dome
        union {
            cylinder { <0, 0, 0.01>, <0, 0, -2>, 14.5 texture { SatinSteel } }
            torus { 13.5, 1.0 rotate <90, 0, 0> translate <0, 0, -2> texture { Chrome } }
            cylinder { <0, 0, -2>, <0, 0, -8>, 11.2 }
            intersection { sphere { <0, 0, 0>, 1 scale <11.2, 11.2, 2.2> } plane { z, 0 } translate <0, 0, -8> }
            texture {
                pigment { rgb 0.03 }
                normal { granite 0.2 scale 0.8 }
                finish { ambient 0 diffuse 0.6 specular 0.35 roughness 0.03 }
            }
            translate <X + 32, -(Y + 52), 0>
        }
    }
#end

// ---------------------------------------------------------------------------------------------
// The page

#declare Ink      = rgb 0.035;                    // on brushed aluminium
#declare White    = rgb <0.93, 0.93, 0.92>;
#declare Cream    = rgb <0.95, 0.90, 0.77>;
#declare BlueAnod = <0.010, 0.024, 0.085>;
#declare WineAnod = <0.085, 0.007, 0.012>;

#if (FACE = 0)

object { RackFrame }
VentPanel(6, 46)
VentPanel(530, 570)

// ---- TIME (delay): page rows 52 to 204 -------------------------------------------------------
Faceplate(52, 204, BrushedAlu, AluEdge)
// name plate area
Legend("TIME", FontBlack, 46, 132, 140, Ink)
LegendA("DELAY", FontBold, 10, 132, 160, Ink, 0.35)
box { <68, -172, -0.015>, <196, -173.2, 0> pigment { Ink } finish { ambient 0 diffuse 0.8 } no_shadow }
box { <68, -98.8, -0.015>, <196, -100, 0> pigment { Ink } finish { ambient 0 diffuse 0.8 } no_shadow }

Legend("SYNC",     FontBold, 9.5, 240, 83, Ink)
Lamp(240, 136, 6.5, <1.0, 0.55, 0.08>, SYNC, 27)

Legend("TIME",     FontBold, 9.5, 320, 83, Ink)
KnobScale(320, 128, 135, Ink)
DelayKnob(320, 128)
Legend("FEEDBACK", FontBold, 9.5, 400, 83, Ink)
KnobScale(400, 128, 144, Ink)
DelayKnob(400, 128)

Legend("MOD",      FontBold, 9.5, 480, 83, Ink)
ModButton(448, 96, MOD, Ink)

Legend("DEPTH",    FontBold, 9.5, 560, 83, Ink)
KnobScale(560, 128, 144, Ink)
DelayKnob(560, 128)

Legend("STEREO",   FontBold, 9.5, 632, 83, Ink)
Legend("MONO",     FontBold, 9.5, 632, 192, Ink)
Toggle(632, 136, (MS = 0))

Legend("MIX",      FontBold, 9.5, 704, 83, Ink)
KnobScale(704, 128, 144, Ink)
DelayKnob(704, 128)
Legend("LEVEL",    FontBold, 9.5, 784, 83, Ink)
KnobScale(784, 128, 144, Ink)
DelayKnob(784, 128)

Legend("ON",       FontBold, 9.5, 880, 83, Ink)
OnSwitch(848, 96, SW_ON)

// ---- ZIVEV (reverb): page rows 212 to 364 ----------------------------------------------------
Faceplate(212, 364, Anodised(BlueAnod), AnodisedEdge(BlueAnod))
Legend("ZIVEV", FontBlack, 40, 150, 298, White)
LegendA("REVERB", FontBold, 10, 150, 318, White, 0.35)
box { <82, -330, -0.015>, <218, -331.2, 0> pigment { White } finish { ambient 0 diffuse 0.8 } no_shadow }
box { <82, -260.8, -0.015>, <218, -262, 0> pigment { White } finish { ambient 0 diffuse 0.8 } no_shadow }

#declare RevKnobs = array[6] { 288, 384, 480, 576, 672, 768 }
#declare RevNames = array[6] { "PREDELAY", "DECAY", "SHIMMER", "HIGH PASS", "LOW PASS", "MIX" }
#for (I, 0, 5)
    Legend(RevNames[I], FontBold, 9.5, RevKnobs[I], 243, White)
    KnobScale(RevKnobs[I], 288, 144, White)
    ReverbKnob(RevKnobs[I], 288)
#end
Legend("ON", FontBold, 9.5, 880, 243, White)
OnSwitch(848, 256, SW_ON)

// ---- ROREVO (chorus): page rows 372 to 524 ---------------------------------------------------
Faceplate(372, 524, Anodised(WineAnod), AnodisedEdge(WineAnod))
Legend("ROREVO", FontBlack, 44, 186, 460, Cream)
LegendA("CHORUS", FontBold, 10, 186, 480, Cream, 0.35)
box { <84, -492, -0.015>, <288, -493.2, 0> pigment { Cream } finish { ambient 0 diffuse 0.8 } no_shadow }
box { <84, -418.8, -0.015>, <288, -420, 0> pigment { Cream } finish { ambient 0 diffuse 0.8 } no_shadow }

#declare ChoKnobs = array[3] { 368, 496, 624 }
#declare ChoNames = array[3] { "RATE", "DEPTH", "MIX" }
#for (I, 0, 2)
    Legend(ChoNames[I], FontBold, 9.5, ChoKnobs[I], 403, Cream)
    KnobScale(ChoKnobs[I], 448, 144, Cream)
    ChorusKnob(ChoKnobs[I], 448)
#end
Legend("POST", FontBold, 9.5, 736, 403, Cream)
Lamp(736, 448, 7.5, <1.0, 0.55, 0.08>, POST, 30)
Legend("ON", FontBold, 9.5, 880, 403, Cream)
OnSwitch(848, 408, SW_ON)

#else

#switch (FACE)
    #case (1) DelayMark(CAM_X + CAM_W / 2, CAM_Y + CAM_H / 2) #break
    #case (2) ReverbMark(CAM_X + CAM_W / 2, CAM_Y + CAM_H / 2) #break
    #case (3) ChorusMark(CAM_X + CAM_W / 2, CAM_Y + CAM_H / 2) #break
#end

#end

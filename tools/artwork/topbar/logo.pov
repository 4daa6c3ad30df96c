// The maker's logo: "zelvox" in Jost Black as raised brushed-aluminium letters, transparent around
// them. The letters are a height field raised from the mask render.sh makes (FreeType keeps the
// glyphs solid where their strokes overlap). Scene units are the PNG's pixels (189 x 64); the editor
// draws it into its 88 x 29 info area.

#include "look.inc"

PanelCamera (0, 0, 189, 64)
PanelLights (94.5, 32, 300)

height_field {
    png "build/artwork/masks/topbar-logo-height.png"
    smooth
    water_level 0.03
    // The field lies in x-z with its height along y: stand it up, the letters toward the camera.
    scale <189, 7, 64>
    rotate -90 * x
    translate <0, -64, 0>
    texture {
        pigment {
            gradient y
            color_map { [0 rgb <0.50, 0.50, 0.52>] [0.55 rgb <0.80, 0.80, 0.80>] [1 rgb <0.95, 0.94, 0.92>] }
            scale 64 translate -y * 64
        }
        normal { bumps 0.12 scale <30, 0.25, 1> }
        finish { ambient 0.25 diffuse 0.7 specular 0.6 roughness 0.01 metallic 0.5 }
    }
}

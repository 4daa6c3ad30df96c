// The maker's logo: "zelvox" in Jost Black as raised brushed-aluminium letters, transparent around
// them. Scene units are the PNG's pixels (189 x 64); the editor draws it into its 88 x 29 info area.

#include "look.inc"

PanelCamera (0, 0, 189, 64)
PanelLights (94.5, 32, 300)

#declare Word = text { ttf FontJost "zelvox" 1, 0 }
#declare Lo = min_extent (Word);
#declare Hi = max_extent (Word);
// As large as the frame allows with a margin for the antialiased edge and the highlight.
#declare S = min (176 / (Hi.x - Lo.x), 56 / (Hi.y - Lo.y));

object {
    Word
    translate -<(Lo.x + Hi.x) / 2, (Lo.y + Hi.y) / 2, 0>
    scale <S, S, 8>
    translate <94.5, -32, -8>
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

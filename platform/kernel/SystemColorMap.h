// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The layer's 256-colour map: what a B_CMAP8 pixel means.
//
// Every colour-mapped pixel in the layer (bitmaps in B_CMAP8, the icons the
// executable carries, the painter's reads and writes of such bitmaps) is an
// index into this one table. Its layout follows the classic system palette
// of the platform in shape:
//
//   0 ... 31     a grey ramp from black up in steps of 8: index i is (8i, 8i, 8i),
//                so 27 is the panel grey (216, 216, 216) and 31 is (248, 248, 248);
//   32 ... 247   a 6 x 6 x 6 colour cube with the levels 0, 51, 102, 153, 204, 255;
//                index 32 + 36r + 6g + b for level numbers r, g, b (white is 247);
//   248 ... 254  seven half-tones the cube lacks: (128,0,0), (0,128,0), (0,0,128),
//                (128,128,0), (128,0,128), (0,128,128), (255,128,0);
//   255          B_TRANSPARENT_MAGIC_CMAP8, whose colour is B_TRANSPARENT_COLOR
//                (0x77, 0x74, 0x77) with alpha 0.
//
// Every other entry is opaque (alpha 255). The table is constant and
// built before main runs, so any thread may read it without a lock.
#pragma once

#include <GraphicsDefs.h>

namespace platform {

constexpr int kSystemColorCount = 256;

// The 256 colours, indexed by a B_CMAP8 pixel.
const rgb_color* SystemColorMap();

// The index whose colour is nearest to `color`. A colour present in the
// map gives the lowest index holding it (black, which the cube repeats,
// gives 0). A colour whose alpha is below 128, or that equals
// B_TRANSPARENT_COLOR in red, green and blue, gives B_TRANSPARENT_MAGIC_CMAP8.
// Other colours give the nearest of indexes 0 to 254 (squared distance in
// red, green and blue, looked up at 5 bits a channel), so it is cheap
// enough for a loop over pixels.
uint8 IndexForColor(rgb_color color);

} // namespace platform

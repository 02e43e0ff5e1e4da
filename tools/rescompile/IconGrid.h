// An icon drawn as text: "legend C colour" lines (C a character, colour
// "transparent" or red,green,blue present in the system colour map; the
// rest of the line is a note), then "pixels W H" and H rows of W
// characters. Lines starting with '#' are comments.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace rescompile {

// A pixel grid of at most 256 x 256, one colour-map index a pixel, row by
// row (B_TRANSPARENT_MAGIC_CMAP8 for a clear pixel).
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint8> pixels;
};

// The icon the file draws, or a Failure naming the line at fault.
Icon ReadIcon(const std::string& path);

} // namespace rescompile

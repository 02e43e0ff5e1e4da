// PNG in and out through libpng, for the icons: the window icon drawn at
// build time comes in, the icons drawn as text go out.
#pragma once

#include "IconGrid.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace rescompile {

// The pixels of a PNG that must be exactly size x size, as the 0xAARRGGBB
// words (straight alpha) the display takes, row by row.
std::vector<uint32> ReadPngPixels(const std::string& path, int size);

// The icon's grid as an 8-bit RGBA PNG, its colours from the system colour
// map and its transparent pixels fully clear.
void WritePng(const Icon& icon, const std::string& path);

} // namespace rescompile

// A PNG file's pixels as the 0xAARRGGBB values (straight alpha) that icons
// and _NET_WM_ICON use, for tests that compare an icon with its file.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace test {

// Fills argb row by row; false (argb empty) when the file cannot be read or
// is not size x size pixels.
bool ReadPngPixels(const std::string& path, int size, std::vector<uint32>& argb);

} // namespace test

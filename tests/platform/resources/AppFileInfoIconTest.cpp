// BAppFileInfo::GetIcon fills bitmaps with the icons the executable carries.
#include <AppFileInfo.h>
#include <Bitmap.h>
#include <Resources.h>

#include "kernel/SystemColorMap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Reads both icons of an executable twice, once through BAppFileInfo::GetIcon into bitmaps and
// once as raw colour indexes through BResources, and compares them pixel by pixel, using the
// system colour map for the 32-bit spaces. It ends with bitmaps that GetIcon must refuse.
const char* const kCarrier = WHIRLIGRAM_BINARY_DIR "/tests/resource_carrier";
}

TEST(AppFileInfo, GetIconFillsColourMappedAndRgbaBitmaps)
{
    BAppFileInfo info;
    ASSERT_EQ(info.SetTo(kCarrier), B_OK);
    BResources resources;
    ASSERT_EQ(resources.SetTo(kCarrier), B_OK);
    const rgb_color* map = platform::SystemColorMap();

    for (icon_size which : { B_LARGE_ICON, B_MINI_ICON }) {
        // The icon_size constants are the edge lengths themselves, 32 and 16.
        const int edge = int(which);
        size_t size = 0;
        const uint8* carried = static_cast<const uint8*>(
            resources.LoadResource(which == B_LARGE_ICON ? 'ICON' : 'MICN', 101, &size));
        ASSERT_EQ(size, size_t(edge * edge));
        for (color_space space : { B_CMAP8, B_RGBA32, B_RGB32 }) {
            SCOPED_TRACE(testing::Message() << edge << " space " << space);
            // A BRect includes its right and bottom edges, so 0 to 31 makes 32 pixels.
            BBitmap bitmap(BRect(0, 0, edge - 1, edge - 1), space);
            ASSERT_EQ(bitmap.InitCheck(), B_OK);
            ASSERT_EQ(info.GetIcon(&bitmap, which), B_OK);
            const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
            for (int y = 0; y < edge; y++) {
                for (int x = 0; x < edge; x++) {
                    uint8 index = carried[y * edge + x];
                    // Rows are found through BytesPerRow because a bitmap row may be padded beyond
                    // its pixels.
                    const uint8* p = bits + y * bitmap.BytesPerRow();
                    if (space == B_CMAP8) {
                        ASSERT_EQ(p[x], index) << x << "," << y;
                        continue;
                    }
                    p += 4 * x;
                    rgb_color c = map[index];
                    // The 32-bit spaces lie in memory as blue, green, red, alpha.
                    ASSERT_EQ(p[0], c.blue);
                    ASSERT_EQ(p[1], c.green);
                    ASSERT_EQ(p[2], c.red);
                    // The transparent index clears alpha in B_RGB32 too, while its colour bytes
                    // still come from the map.
                    ASSERT_EQ(p[3], index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255);
                }
            }
        }
    }

    // The bitmap must have the icon's size and a colour space we can fill.
    BBitmap wrongSize(BRect(0, 0, 31, 31), B_CMAP8);
    // This bitmap is 32 pixels wide and the mini icon 16.
    EXPECT_EQ(info.GetIcon(&wrongSize, B_MINI_ICON), B_BAD_VALUE);
    BBitmap grey(BRect(0, 0, 15, 15), B_GRAY8);
    // Here the size fits, so the colour space alone is the reason for the refusal.
    EXPECT_EQ(info.GetIcon(&grey, B_MINI_ICON), B_BAD_VALUE);
    EXPECT_EQ(info.GetIcon(nullptr, B_MINI_ICON), B_BAD_VALUE);
}

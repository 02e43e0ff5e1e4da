/*
 * Checks the system palette against the lookup that turns a colour into a palette index. Palette
 * entries go through the lookup and back, transparent colours must land on their reserved index,
 * and a grid of other colours must land on an entry close in each channel.
 */
#include "kernel/SystemColorMap.h"

#include <gtest/gtest.h>

using platform::IndexForColor;
using platform::SystemColorMap;

TEST(SystemColorMap, EveryOpaqueEntryMapsBackToItsOwnColour)
{
    // The cube repeats black; the lowest index wins.
    const rgb_color* map = SystemColorMap();
    for (int i = 0; i < 255; i++) {
        EXPECT_EQ(map[i].alpha, 255) << i;
        // Compares colours, not indexes: a repeated black comes back as a lower index that holds
        // the same colour.
        EXPECT_EQ(map[IndexForColor(map[i])], map[i]) << i;
        EXPECT_LE(IndexForColor(map[i]), i) << i;
    }
    EXPECT_EQ(IndexForColor(make_color(0, 0, 0)), 0);
    EXPECT_EQ(IndexForColor(make_color(216, 216, 216)), 27);
}

TEST(SystemColorMap, TransparentIndexAndItsColour)
{
    EXPECT_EQ(SystemColorMap()[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_COLOR);
    EXPECT_EQ(IndexForColor(B_TRANSPARENT_COLOR), B_TRANSPARENT_MAGIC_CMAP8);
    // Here the channels decide although alpha is 255; in the next check alpha 10 decides although
    // the colour is plain red.
    EXPECT_EQ(IndexForColor(make_color(0x77, 0x74, 0x77, 255)), B_TRANSPARENT_MAGIC_CMAP8);
    EXPECT_EQ(IndexForColor(make_color(255, 0, 0, 10)), B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(SystemColorMap, OtherColoursGoToANearbyEntry)
{
    // Within one cube step (51) plus the lookup's cell size in every channel.
    for (int r = 0; r < 256; r += 17) {
        // Steps of 17, 13 and 11 give 16 x 20 x 24 = 7680 samples.
        for (int g = 0; g < 256; g += 13) {
            for (int b = 0; b < 256; b += 11) {
                rgb_color c = make_color(r, g, b);
                if (IndexForColor(c) == B_TRANSPARENT_MAGIC_CMAP8) {
                    ADD_FAILURE() << r << "," << g << "," << b << " became transparent";
                    continue;
                }
                rgb_color got = SystemColorMap()[IndexForColor(c)];
                EXPECT_LE(std::abs(got.red - r), 34) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(got.green - g), 34) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(got.blue - b), 34) << r << "," << g << "," << b;
            }
        }
    }
}

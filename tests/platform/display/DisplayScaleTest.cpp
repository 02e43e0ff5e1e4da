// How the scale is read from the X resources and the environment.
#include "display/DisplayScale.h"

#include <gtest/gtest.h>

using platform::ChooseScale;
using platform::ScaleFromResources;

// Checks the arithmetic behind display scaling, which needs no display: a scale is chosen from
// resource text or an overriding variable, and then used to map units to pixels and back. A scale
// is the dpi divided by 96, rounded to the nearest quarter and kept between 1 and 4. Input that
// cannot be read falls back instead of failing.
TEST(DisplayScale, XftDpiGivesTheScaleInQuarters)
{
    struct Case {
        const char* resources;
        float scale;
    };
    const Case cases[] = {
        { "Xft.dpi:\t96\n", 1 },
        { "Xft.dpi:\t144\n", 1.5f },
        { "Xft.dpi:\t192\n", 2 },
        { "Xft.dpi:\t120\n", 1.25f },
        { "Xft.dpi: 110", 1.25f }, // 1.146 rounds to the nearest quarter
        { "Xft.dpi:\t191.9", 2 },
        { "*background:\tgrey\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2 },
        { "Xft*dpi:\t144\n", 1.5f },
        { "Xft.dpi:\t72\n", 1 }, // never smaller than the units
        { "Xft.dpi:\t9600\n", 4 }, // nor absurdly big
        { "Xft.dpi:\t96\nXft.dpi:\t192\n", 2 }, // the later line wins
        // Malformed or missing values mean 1.
        { "Xft.dpi:\tbig\n", 1 },
        { "Xft.dpi:\t192dpi\n", 1 },
        { "Xft.dpi:\t-192\n", 1 },
        { "Xft.dpi:\tnan\n", 1 },
        { "Xft.dpi:\t1e999\n", 1 },
        { "Xft.dpi:\n", 1 },
        { "Xft.dpi 192\n", 1 },
        { "Xft.dpix:\t192\n", 1 },
        { "", 1 },
        { nullptr, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleFromResources(c.resources), c.scale) << (c.resources ? c.resources : "null");
}

// The variable wins even when it asks for less than the resources do, and it is rounded and
// limited in the same way: 1.4 becomes 1.5 and 8 becomes 4.
TEST(DisplayScale, TheVariableOverridesTheResources)
{
    EXPECT_EQ(ChooseScale("Xft.dpi:\t192\n", "1"), 1);
    EXPECT_EQ(ChooseScale("Xft.dpi:\t96\n", "2"), 2);
    EXPECT_EQ(ChooseScale(nullptr, "1.4"), 1.5f);
    EXPECT_EQ(ChooseScale(nullptr, "8"), 4);
    // A variable that names no scale is passed over.
    EXPECT_EQ(ChooseScale("Xft.dpi:\t192\n", "large"), 2);
    EXPECT_EQ(ChooseScale("Xft.dpi:\t192\n", ""), 2);
    EXPECT_EQ(ChooseScale("Xft.dpi:\t192\n", nullptr), 2);
}

TEST(DisplayScale, PixelsAndUnitsMapBothWays)
{
    for (float scale : { 1.0f, 1.25f, 1.5f, 2.0f, 3.0f }) {
        // Starting below zero catches rounding towards zero, which would treat negative units
        // differently from positive ones.
        for (int32 unit = -3; unit < 40; unit++) {
            const int32 first = platform::ScaledEdge(float(unit), scale);
            const int32 end = platform::ScaledEdge(float(unit + 1), scale);
            // At 1.25, four units share five pixels, so their widths differ, but a unit without a
            // pixel could never be drawn or clicked.
            ASSERT_GE(end - first, 1) << scale << " " << unit;
            for (int32 pixel = first; pixel < end; pixel++)
                EXPECT_EQ(platform::UnitOfPixel(pixel, scale), unit) << scale << " " << pixel;
        }
        EXPECT_EQ(platform::UnitsOfPixels(platform::ScaledEdge(601, scale), scale), 601);
    }
}

// The main window (601 x 531 units) with its frame on screens of several
// sizes: the largest quarter step up to the one asked for at which it fits.
TEST(DisplayScale, TheScaleShrinksUntilTheWindowFitsTheArea)
{
    struct Case {
        float asked;
        int32 areaWidth, areaHeight;
        float scale;
    };
    const Case cases[] = {
        { 4, 1280, 1024, 1.75f }, // 563 units high with the frame: 1.75 x 563 = 985
        { 2, 1920, 1200, 2 }, // 1126 pixels high: it fits
        { 2, 1920, 1100, 1.75f }, // a panel takes the bottom 100 pixels
        { 2, 2560, 1600, 2 },
        { 1.5f, 3840, 2160, 1.5f }, // never larger than asked
        { 2, 1100, 1600, 1.75f }, // the width decides: 609 x 1.75 = 1066
        { 2, 640, 480, 1 }, // nothing fits: the units themselves
        { 1, 640, 480, 1 },
        { 3, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            platform::LargestFittingScale(c.asked, 601, 531, c.areaWidth, c.areaHeight), c.scale)
            << c.asked << " on " << c.areaWidth << " x " << c.areaHeight;
    }
}

TEST(DisplayScale, AWindowIsKeptInsideTheArea)
{
    struct Case {
        int32 start, length, areaStart, areaLength, kept;
    };
    const Case cases[] = {
        { 200, 1126, 0, 1200, 74 }, // reaches past the far edge: moved back
        { 100, 500, 0, 1200, 100 }, // inside: stays
        { -50, 500, 0, 1200, 0 }, // before the near edge
        { 10, 500, 30, 1000, 30 }, // a panel at the top
        { 900, 500, 30, 1000, 530 },
        { 0, 1500, 0, 1200, 0 }, // longer than the area: its start
        { 2147483000, 2000, 0, 1200, 0 }, // far out, without overflow
        { -2147483000, 2000, 0, 1200, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::KeptInside(c.start, c.length, c.areaStart, c.areaLength), c.kept)
            << c.start << " + " << c.length << " in " << c.areaStart << " + " << c.areaLength;
    }
}

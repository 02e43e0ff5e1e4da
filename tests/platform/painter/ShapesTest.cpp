// Rectangles, ellipses, polygons, bitmaps and clipping.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <Font.h>

#include <functional>
#include <iterator>
#include <string>

using platform::IntRect;
using platform::Painter;
using platform::SourceImage;

namespace {

const rgb_color kBlack = make_color(0, 0, 0);
// A background unlike the black, white and other colours drawn here, so a pixel still holding it
// counts as untouched.
const rgb_color kGrey = make_color(100, 100, 100);

} // namespace

TEST(Rectangles, OutlinesAndFillsCoverExactlyTheirInclusiveEdges)
{
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
        // Answers for each canvas pixel whether it must be fully inked, so that a stray pixel
        // fails the test just as a missing one does.
        std::function<bool(int32, int32)> inked;
    };
    const Case cases[] = {
        { "FillRect", [](Painter& p) { p.FillRect(BRect(2, 3, 5, 4)); },
            [](int32 x, int32 y) { return x >= 2 && x <= 5 && y >= 3 && y <= 4; } },
        { "StrokeRect", [](Painter& p) { p.StrokeRect(BRect(2, 2, 10, 8)); },
            [](int32 x, int32 y) {
                bool inBox = x >= 2 && x <= 10 && y >= 2 && y <= 8;
                // Only the frame is expected. With pen 1 it lies on the rectangle's own edge
                // pixels, columns 2 and 10 and rows 2 and 8, and the inside stays white.
                return inBox && (x == 2 || x == 10 || y == 2 || y == 8);
            } },
        { "StrokeRect of one pixel", [](Painter& p) { p.StrokeRect(BRect(4, 4, 4, 4)); },
            [](int32 x, int32 y) { return x == 4 && y == 4; } },
        { "FillRect with origin",
            [](Painter& p) {
                // The origin is added to later coordinates: (0, 0) to (1, 1) lands on columns 3 to
                // 4 and rows 1 to 2.
                p.SetOrigin(BPoint(3, 1));
                p.FillRect(BRect(0, 0, 1, 1));
            },
            [](int32 x, int32 y) { return x >= 3 && x <= 4 && y >= 1 && y <= 2; } },
        { "InvertRect", [](Painter& p) { p.InvertRect(BRect(1, 1, 2, 2)); },
            [](int32 x, int32 y) { return x >= 1 && x <= 2 && y >= 1 && y <= 2; } },
        { "invalid rectangle", [](Painter& p) { p.FillRect(BRect(5, 5, 4, 4)); },
            [](int32, int32) { return false; } },
    };
    for (const Case& c : cases) {
        // Whole coordinates must give the same hard edges in both settings; antialiasing may not
        // soften them.
        for (bool antialias : { false, true }) {
            Canvas canvas(14, 12);
            Painter painter;
            painter.SetTarget(canvas.Buffer());
            painter.SetHighColor(kBlack);
            painter.SetAntialiasing(antialias);
            c.draw(painter);
            // Composites whatever strokes a case has left gathered, before the pixels are read.
            painter.Flush();
            for (int32 y = 0; y < 12; y++) {
                for (int32 x = 0; x < 14; x++) {
                    // Ink is 255 for inverted pixels too, since the white background turns black.
                    // The assertion is fatal, so one wrong pixel ends the test instead of flooding
                    // the log.
                    ASSERT_EQ(canvas.Ink(x, y), c.inked(x, y) ? 255 : 0)
                        << c.name << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Rectangles, PatternsPickHighAndLowColours)
{
    Canvas canvas(8, 8, kGrey);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    painter.SetLowColor(make_color(255, 255, 255));
    painter.FillRect(BRect(0, 0, 7, 3), B_MIXED_COLORS);
    painter.FillRect(BRect(0, 4, 7, 7), B_SOLID_LOW);
    // Only the alternation is checked, not which colour comes first: neighbours in a row differ,
    // and diagonal neighbours agree.
    EXPECT_NE(canvas.At(0, 0), canvas.At(1, 0)) << "mixed colours alternate";
    EXPECT_EQ(canvas.At(0, 0), canvas.At(1, 1));
    EXPECT_EQ(canvas.At(3, 6), make_color(255, 255, 255));

    // Under B_OP_OVER the low colour's pixels of a pattern are left alone.
    Canvas over(8, 1, kGrey);
    // The same painter moves on to a second canvas; neither colour is set again here.
    painter.SetTarget(over.Buffer());
    painter.SetDrawingMode(B_OP_OVER);
    painter.FillRect(BRect(0, 0, 7, 0), B_MIXED_COLORS);
    int untouched = 0;
    for (int32 x = 0; x < 8; x++)
        untouched += over.At(x, 0) == kGrey;
    // The pattern alternates along the row, so half of the 8 pixels belong to the low colour and
    // keep the grey, whichever colour starts.
    EXPECT_EQ(untouched, 4);
}

TEST(Ellipses, FillTheirRectangleRoundly)
{
    for (bool antialias : { false, true }) {
        Canvas canvas(30, 30);
        Painter painter;
        painter.SetTarget(canvas.Buffer());
        painter.SetHighColor(kBlack);
        painter.SetAntialiasing(antialias);
        painter.FillEllipse(BRect(5, 5, 24, 24)); // 20 pixels across
        double area = 0;
        for (int32 y = 0; y < 30; y++) {
            for (int32 x = 0; x < 30; x++)
                area += canvas.Ink(x, y) / 255.0;
        }
        // The edges are inclusive, so columns 5 to 24 give a diameter of 20 and a radius of 10:
        // the area is about 314, and the tolerance of 6 is some 2 percent of it.
        EXPECT_NEAR(area, M_PI * 100, 6) << antialias;
        // The circle's centre lies at 14.5, so across column 14 the arc drops by only about 0.017
        // pixel on average. That costs an antialiased pixel roughly 4 of its 255, and 245 leaves
        // room for it.
        EXPECT_GE(canvas.Ink(14, 5), 245) << "touches the top edge";
        // The corner pixel's centre is 9.5 * 1.414, about 13.4 pixels, from the middle, well
        // beyond the radius of 10.
        EXPECT_EQ(canvas.Ink(5, 5), 0) << "not the corner";
        EXPECT_EQ(canvas.Ink(14, 4), 0) << "nothing above";
    }
}

TEST(Ellipses, OutlineRunsAlongTheEdgePixels)
{
    Canvas canvas(30, 30);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    // The canvas is read without a Flush(), so the outline is expected there as soon as the call
    // returns, unlike the strokes of StrokeLine(), which are gathered.
    painter.StrokeEllipse(BRect(5, 5, 24, 24));
    EXPECT_EQ(canvas.Ink(5, 14), 255);
    EXPECT_EQ(canvas.Ink(24, 15), 255);
    EXPECT_EQ(canvas.Ink(14, 14), 0) << "hollow";
    EXPECT_EQ(canvas.Ink(3, 14), 0);
    // A closed ring: every row between top and bottom has ink on both sides.
    for (int32 y = 5; y <= 24; y++) {
        // Counts the inked pixels of one row. In the top and bottom rows the flat part of the arc
        // supplies the two that are required.
        int count = 0;
        for (int32 x = 0; x < 30; x++)
            count += canvas.Ink(x, y) > 0;
        EXPECT_GE(count, 2) << y;
    }
}

TEST(Polygons, TriangleIncludesItsOutlineWhenCrisp)
{
    Canvas canvas(20, 20);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    // A thumb pointing up: apex (10, 4), base from (5, 9) to (15, 9).
    painter.FillTriangle(BPoint(10, 4), BPoint(15, 9), BPoint(5, 9));
    EXPECT_EQ(canvas.Ink(10, 4), 255) << "apex";
    for (int32 x = 5; x <= 15; x++)
        EXPECT_EQ(canvas.Ink(x, 9), 255) << "base " << x;
    EXPECT_EQ(canvas.Ink(10, 10), 0);
    EXPECT_EQ(canvas.Ink(10, 3), 0);
    // The left side runs from (10, 4) to (5, 9) and so crosses row 6 at x = 8, three pixels to the
    // right of this one.
    EXPECT_EQ(canvas.Ink(5, 6), 0) << "outside the slanted side";
    // Antialiasing was not switched on, so a pixel is either fully inked or untouched.
    for (int32 y = 0; y < 20; y++) {
        for (int32 x = 0; x < 20; x++)
            EXPECT_TRUE(canvas.Ink(x, y) == 0 || canvas.Ink(x, y) == 255);
    }
}

TEST(Polygons, AntialiasedPolygonHasSoftEdgesAndAboutItsArea)
{
    Canvas canvas(40, 40);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    painter.SetAntialiasing(true);
    // Fractional corners and slanted sides make the edges cut through pixels, which is what
    // produces partial ink.
    BPoint points[] = { BPoint(5.5f, 5.2f), BPoint(34.1f, 9.7f), BPoint(20.3f, 33.8f) };
    painter.FillPolygon(points, 3);
    double area = 0;
    int soft = 0;
    for (int32 y = 0; y < 40; y++) {
        for (int32 x = 0; x < 40; x++) {
            area += canvas.Ink(x, y) / 255.0;
            soft += canvas.Ink(x, y) > 0 && canvas.Ink(x, y) < 255;
        }
    }
    // Half the cross product of two sides: (28.6 * 28.6 - 14.8 * 4.5) / 2 is about 375.7, so the
    // area may be off by about 11 pixels.
    double expected = 0.5
        * std::fabs((points[1].x - points[0].x) * (points[2].y - points[0].y)
            - (points[2].x - points[0].x) * (points[1].y - points[0].y));
    EXPECT_NEAR(area, expected, 0.03 * expected);
    // The outline is about 89 pixels long, so soft edges yield clearly more than 40 partly inked
    // pixels, while hard ones would yield none.
    EXPECT_GT(soft, 40);
}

// #pragma mark - bitmaps

namespace {

// Uses the same byte order as Canvas::Set(), so a source word copied unchanged reads back through
// At() as the same colour. For example, (10, 20, 30) with alpha 255 becomes 0xff0a141e.
uint32 Pixel(rgb_color c)
{
    return uint32(c.blue) | uint32(c.green) << 8 | uint32(c.red) << 16 | uint32(c.alpha) << 24;
}

} // namespace

TEST(Bitmaps, DrawingModesTreatTransparencyAsThePlatformDoes)
{
    const rgb_color red = make_color(255, 0, 0);
    const rgb_color blueHalf = make_color(0, 0, 255, 128);
    // One opaque pixel, one holding the platform's transparent marker and one half transparent, so
    // a single row shows how each mode treats all three kinds.
    uint32 source[3] = { Pixel(red), B_TRANSPARENT_MAGIC_RGBA32, Pixel(blueHalf) };
    SourceImage image { reinterpret_cast<const uint8*>(source), 3, 1, 12, B_RGBA32, nullptr };
    // Rounds halves up: for red over grey, (255 + 100 + 1) / 2 = 178 and (0 + 100 + 1) / 2 = 50.
    // The sums are computed as int, so they don't overflow a byte.
    auto average = [](rgb_color a, rgb_color b) {
        return make_color(uint8((a.red + b.red + 1) / 2), uint8((a.green + b.green + 1) / 2),
            uint8((a.blue + b.blue + 1) / 2), uint8((a.alpha + b.alpha + 1) / 2));
    };
    struct Case {
        drawing_mode mode;
        rgb_color expected[3];
    };
    const rgb_color transparent = B_TRANSPARENT_COLOR;
    // Copying stores the transparent marker like any other colour, while the other modes leave the
    // grey there. Only B_OP_ALPHA weighs by the source's alpha: for the last pixel, red is 100 *
    // 127 / 255, about 50, and blue is 128 + 50 = 178. B_OP_OVER takes that pixel's blue in full.
    const Case cases[] = {
        { B_OP_COPY, { red, transparent, blueHalf } },
        { B_OP_OVER, { red, kGrey, blueHalf } },
        { B_OP_BLEND, { average(red, kGrey), kGrey, average(blueHalf, kGrey) } },
        { B_OP_ALPHA, { red, kGrey, make_color(50, 50, 178, 255) } },
    };
    for (const Case& c : cases) {
        Canvas canvas(3, 1, kGrey);
        Painter painter;
        painter.SetTarget(canvas.Buffer());
        painter.SetDrawingMode(c.mode);
        painter.DrawBitmap(image, BRect(0, 0, 2, 0), BRect(0, 0, 2, 0));
        for (int32 x = 0; x < 3; x++) {
            rgb_color got = canvas.At(x, 0);
            // One step of difference is allowed for rounding in the blending. The alpha channel is
            // not compared.
            EXPECT_NEAR(got.red, c.expected[x].red, 1) << "mode " << c.mode << " pixel " << x;
            EXPECT_NEAR(got.green, c.expected[x].green, 1) << "mode " << c.mode << " pixel " << x;
            EXPECT_NEAR(got.blue, c.expected[x].blue, 1) << "mode " << c.mode << " pixel " << x;
        }
    }
}

TEST(Bitmaps, IndexedIconsUseTheirColourMapAndSkipTheTransparentIndex)
{
    rgb_color map[256];
    // Each index gets a colour of its own, so a wrong lookup shows. Index 255 also has a visible
    // colour, (255, 0, 7), so drawing the transparent index instead of skipping it would fail.
    for (int i = 0; i < 256; i++)
        map[i] = make_color(uint8(i), uint8(255 - i), 7);
    // The second row starts at byte 4, not 2, so its pixels are 0xff and 200. The transparent
    // index 0xff thus sits at the upper right and the lower left.
    uint8 icon[2 * 4] = { 10, 0xff, 0, 0, 0xff, 200, 0, 0 }; // rows padded to 4 bytes
    SourceImage image { icon, 2, 2, 4, B_CMAP8, map };
    Canvas canvas(4, 4, kGrey);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetDrawingMode(B_OP_OVER);
    painter.DrawBitmap(image, BRect(0, 0, 1, 1), BRect(1, 1, 2, 2));
    EXPECT_EQ(canvas.At(1, 1), make_color(10, 245, 7));
    EXPECT_EQ(canvas.At(2, 1), kGrey);
    EXPECT_EQ(canvas.At(1, 2), kGrey);
    EXPECT_EQ(canvas.At(2, 2), make_color(200, 55, 7));
    EXPECT_EQ(canvas.At(0, 0), kGrey);
}

TEST(Bitmaps, SourceAndDestinationRectanglesPickThePartAndScaleIt)
{
    uint32 source[4 * 4];
    // Red tells which source pixel was taken: column x of row y holds (4 * y + x) * 10, so the
    // lower right 2 x 2 holds 100, 110, 140 and 150.
    for (int i = 0; i < 16; i++)
        source[i] = Pixel(make_color(uint8(i * 10), 0, 0));
    SourceImage image { reinterpret_cast<const uint8*>(source), 4, 4, 16, B_RGB32, nullptr };

    Canvas same(6, 6, kGrey);
    Painter painter;
    painter.SetTarget(same.Buffer());
    // The source's lower right 2 x 2, at (0, 3).
    painter.DrawBitmap(image, BRect(2, 2, 3, 3), BRect(0, 3, 1, 4));
    EXPECT_EQ(same.At(0, 3).red, 100);
    EXPECT_EQ(same.At(1, 4).red, 150);
    EXPECT_EQ(same.At(2, 3), kGrey);
    EXPECT_EQ(same.At(0, 5), kGrey);

    // Twice the size: each source pixel becomes 2 x 2.
    Canvas twice(6, 6, kGrey);
    painter.SetTarget(twice.Buffer());
    // Source column 2 fills destination columns 1 and 2, and column 3 fills 3 and 4. Reading
    // exactly 100 at both (1, 1) and (2, 2) shows that the pixels are repeated, not blended.
    painter.DrawBitmap(image, BRect(2, 2, 3, 3), BRect(1, 1, 4, 4));
    EXPECT_EQ(twice.At(1, 1).red, 100);
    EXPECT_EQ(twice.At(2, 2).red, 100);
    EXPECT_EQ(twice.At(3, 1).red, 110);
    EXPECT_EQ(twice.At(4, 4).red, 150);
    EXPECT_EQ(twice.At(5, 5), kGrey);

    // A source rectangle reaching past the picture draws only the picture.
    Canvas past(6, 6, kGrey);
    painter.SetTarget(past.Buffer());
    // Both rectangles are 6 x 6, so the mapping stays one to one: source pixel 0 lands at 1 and
    // source pixel 3 at 4. Rows and columns 0 and 5 have no source pixels and keep the grey.
    painter.DrawBitmap(image, BRect(-1, -1, 4, 4), BRect(0, 0, 5, 5));
    EXPECT_EQ(past.At(0, 0), kGrey);
    EXPECT_EQ(past.At(1, 1).red, 0);
    EXPECT_EQ(past.At(4, 4).red, 150);
    EXPECT_EQ(past.At(5, 5), kGrey);
}

// #pragma mark - clipping

// Whatever is drawn, pixels outside the clipping and outside the buffer
// keep their values.
TEST(Clipping, NothingIsDrawnOutsideTheClippingOrTheBuffer)
{
    uint32 big[40 * 40];
    for (uint32& p : big)
        p = Pixel(make_color(0, 0, 0));
    SourceImage image { reinterpret_cast<const uint8*>(big), 40, 40, 160, B_RGB32, nullptr };
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
    };
    const Case cases[] = {
        { "thick antialiased strokes",
            [](Painter& p) {
                p.SetAntialiasing(true);
                p.SetPenSize(10);
                p.StrokeLine(BPoint(-20, -20), BPoint(50, 50));
                // These short strokes run above the top row, and only the pen's radius of 5
                // reaches into the canvas. The next loop does the same along the right edge.
                for (float x = -8; x < 40; x += 0.75f)
                    p.StrokeLine(BPoint(x, -2), BPoint(x + 0.75f, -1.5f));
                for (float y = -8; y < 40; y += 1.2f)
                    p.StrokeLine(BPoint(31, y), BPoint(31.5f, y + 1.2f));
            } },
        { "thin antialiased strokes",
            [](Painter& p) {
                p.SetAntialiasing(true);
                // Runs along the bottom edge, between y = 29.6 and 30.2, so the soft rim falls
                // partly on row 29 and partly outside the buffer.
                for (float x = -3; x < 34; x += 0.75f)
                    p.StrokeLine(BPoint(x, 29.6f), BPoint(x + 0.75f, 30.2f));
                p.StrokeLine(BPoint(0, 0), BPoint(0, 29));
            } },
        { "crisp strokes",
            [](Painter& p) {
                p.StrokeLine(BPoint(-5, 3), BPoint(40, 3));
                p.SetPenSize(4);
                p.StrokeLine(BPoint(15, -5), BPoint(15, 40));
            } },
        { "rectangles",
            [](Painter& p) {
                p.FillRect(BRect(-10, -10, 100, 100));
                // This frame lies wholly on the ring just outside the 30 x 30 canvas, at -1 and
                // 30, where a bounds check that is off by one would hit the sentinels.
                p.StrokeRect(BRect(-1, -1, 30, 30));
                p.InvertRect(BRect(-3, 10, 40, 12));
            } },
        { "round shapes",
            [](Painter& p) {
                p.SetAntialiasing(true);
                p.FillEllipse(BRect(-10, -10, 40, 40));
                p.SetPenSize(3);
                p.StrokeEllipse(BRect(-5, 2, 35, 28));
                p.FillRoundRect(BRect(-4, -4, 34, 34), 5, 5);
            } },
        { "polygons",
            [](Painter& p) {
                // All three corners lie outside the canvas, so each side has to be cut at the
                // buffer's edges.
                BPoint points[] = { BPoint(-10, 15), BPoint(15, -10), BPoint(45, 40) };
                p.FillPolygon(points, 3);
                p.SetAntialiasing(true);
                p.FillTriangle(BPoint(-3, -3), BPoint(35, 5), BPoint(5, 35));
            } },
        { "bitmaps",
            [&image](Painter& p) {
                p.DrawBitmap(image, BRect(0, 0, 39, 39), BRect(-5, -5, 34, 34));
                p.SetDrawingMode(B_OP_BLEND);
                // Source and destination are both 66 pixels across, so the scale is one. The
                // source starts 5 pixels before the picture, whose first pixel therefore lands at
                // (15, 15).
                p.DrawBitmap(image, BRect(-5, -5, 60, 60), BRect(10, 10, 75, 75));
            } },
        { "text",
            [](Painter& p) {
                // The first string starts left of the canvas. The second has its baseline below
                // the last row, so only the upper parts of its letters can show.
                p.DrawString("Hello, world", -1, BPoint(-6, 10), *be_plain_font);
                p.DrawString("Whirligram", -1, BPoint(2, 34), *be_bold_font);
            } },
    };
    // Infinite-looking extents and NaN: converting such floats straight to int32 is undefined in
    // C++, and comparisons with NaN are false, so range checks must be written with that in mind.
    // The band across rows 5 and 6 still crosses the canvas, which meets the demand below that
    // something is drawn.
    const Case absurd {
        "absurd coordinates",
        [&image](Painter& p) {
            p.FillRect(BRect(-1e30f, 5, 1e30f, 6));
            p.FillRect(BRect(NAN, 0, 5, 5));
            p.FillEllipse(BRect(-1e12f, -1e12f, 1e12f, 1e12f));
            p.DrawBitmap(image, BRect(-1e20f, 0, 1e20f, 39), BRect(-1e20f, 0, 1e20f, 39));
            p.DrawString("far", -1, BPoint(1e20f, NAN), *be_plain_font);
            BPoint points[] = { BPoint(NAN, 0), BPoint(3, 3), BPoint(0, 9) };
            p.FillPolygon(points, 3);
        },
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(absurd);
    // Two separate rectangles with inclusive edges. Columns 11 to 14 lie in neither, so clipping
    // to their common bounding box would fail.
    const IntRect clip[] = { { 2, 2, 10, 10 }, { 15, 5, 25, 20 } };
    auto clipped = [&clip](int32 x, int32 y) {
        for (const IntRect& r : clip) {
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                return true;
        }
        return false;
    };
    for (const Case& c : all) {
        for (bool useClip : { true, false }) {
            Canvas canvas(30, 30, kGrey);
            Painter painter;
            painter.SetTarget(canvas.Buffer());
            // White strokes and fills, like the black bitmaps, differ from the grey background, so
            // drawn pixels count as changed.
            painter.SetHighColor(make_color(255, 255, 255));
            if (useClip)
                painter.SetClipping(clip, 2);
            c.draw(painter);
            painter.Flush();
            // Checked with and without clipping: the buffer's own edges must hold even when no
            // clipping has been set.
            EXPECT_TRUE(canvas.SentinelsIntact()) << c.name;
            int changedInside = 0;
            for (int32 y = 0; y < 30; y++) {
                for (int32 x = 0; x < 30; x++) {
                    bool changed = canvas.At(x, y) != kGrey;
                    if (useClip && !clipped(x, y)) {
                        ASSERT_FALSE(changed) << c.name << " at " << x << "," << y;
                    }
                    changedInside += changed;
                }
            }
            // Without this, a case that draws nothing would pass. It is asked only of the
            // unclipped run, where the whole canvas is open to drawing.
            if (!useClip) {
                EXPECT_GT(changedInside, 0) << c.name << " drew nothing at all";
            }
        }
    }
}

TEST(Clipping, AnEmptyClippingDrawsNothing)
{
    Canvas canvas(10, 10, kGrey);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    // A count of zero means that no pixel may be drawn. That differs from never calling
    // SetClipping(), which leaves the whole buffer open.
    painter.SetClipping(static_cast<const IntRect*>(nullptr), 0);
    painter.FillRect(BRect(0, 0, 9, 9));
    // A stroke is tried as well as a fill because it is gathered first and reaches the canvas only
    // at Flush(), so the empty clipping must hold there too.
    painter.StrokeLine(BPoint(0, 0), BPoint(9, 9));
    painter.Flush();
    for (int32 y = 0; y < 10; y++) {
        for (int32 x = 0; x < 10; x++)
            ASSERT_EQ(canvas.At(x, y), kGrey);
    }
}

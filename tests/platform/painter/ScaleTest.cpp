// A painter at scale 2 (a window on a 192-dpi screen): the view's units
// stay as they are, and every canvas pixel becomes a 2 x 2 block.
#include "Canvas.h"

#include <Font.h>

#include <gtest/gtest.h>

using platform::IntRect;
using platform::Painter;

namespace {

const rgb_color kBlack = make_color(0, 0, 0);

// The ink's bounding box, or an invalid rectangle when there is none.
IntRect InkBounds(const Canvas& canvas)
{
    IntRect box { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    for (int32 y = 0; y < canvas.Height(); y++) {
        for (int32 x = 0; x < canvas.Width(); x++) {
            if (canvas.Ink(x, y) > 96) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Draws with a painter over a canvas of the given units at scale.
template<typename Drawing>
Canvas Drawn(float scale, int32 width, int32 height, Drawing draw)
{
    Canvas canvas(int32(width * scale), int32(height * scale));
    Painter painter;
    painter.SetScale(scale);
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    draw(painter);
    painter.Flush();
    EXPECT_TRUE(canvas.SentinelsIntact());
    return canvas;
}

} // namespace

TEST(Scale, ShapesCoverTwiceTheirPixelsEachWay)
{
    struct Case {
        const char* name;
        void (*draw)(Painter&);
        IntRect atScaleOne; // the ink's bounds at scale 1
    };
    const Case cases[] = {
        { "FillRect", [](Painter& p) { p.FillRect(BRect(3, 4, 9, 6)); }, { 3, 4, 9, 6 } },
        { "StrokeRect", [](Painter& p) { p.StrokeRect(BRect(2, 2, 12, 8)); }, { 2, 2, 12, 8 } },
        { "crisp StrokeLine", [](Painter& p) { p.StrokeLine(BPoint(5, 7), BPoint(15, 7)); },
            { 5, 7, 15, 7 } },
        { "with an origin",
            [](Painter& p) {
                p.SetOrigin(BPoint(4, 3));
                p.FillRect(BRect(0, 0, 2, 2));
            },
            { 4, 3, 6, 5 } },
        { "FillEllipse", [](Painter& p) { p.FillEllipse(BRect(2, 2, 12, 10)); }, { 2, 2, 12, 10 } },
    };
    for (const Case& c : cases) {
        const Canvas one = Drawn(1, 20, 16, c.draw);
        const Canvas two = Drawn(2, 20, 16, c.draw);
        const IntRect b1 = InkBounds(one), b2 = InkBounds(two);
        EXPECT_EQ(b1.left, c.atScaleOne.left) << c.name;
        EXPECT_EQ(b1.bottom, c.atScaleOne.bottom) << c.name;
        EXPECT_EQ(b2.left, 2 * b1.left) << c.name;
        EXPECT_EQ(b2.top, 2 * b1.top) << c.name;
        EXPECT_EQ(b2.right, 2 * b1.right + 1) << c.name;
        EXPECT_EQ(b2.bottom, 2 * b1.bottom + 1) << c.name;
    }
}

TEST(Scale, LinesAndFramesAreAsThickAsThePenInUnits)
{
    // A pen-1 frame is two pixels thick at scale 2, its inside untouched.
    const Canvas frame = Drawn(2, 20, 16, [](Painter& p) { p.StrokeRect(BRect(2, 2, 12, 8)); });
    for (int32 x = 4; x <= 5; x++)
        EXPECT_EQ(frame.Ink(x, 10), 255) << x;
    EXPECT_EQ(frame.Ink(6, 10), 0);
    // A pen-3 line is six pixels high.
    const Canvas line = Drawn(2, 20, 16, [](Painter& p) {
        p.SetPenSize(3);
        p.StrokeLine(BPoint(4, 8), BPoint(14, 8));
    });
    const IntRect b = InkBounds(line);
    EXPECT_EQ(b.bottom - b.top + 1, 6);
}

TEST(Scale, ClippingIsInCanvasPixels)
{
    const Canvas canvas = Drawn(2, 20, 16, [](Painter& p) {
        const IntRect clip { 5, 5, 7, 6 };
        p.SetClipping(&clip, 1);
        p.FillRect(BRect(0, 0, 19, 15));
    });
    const IntRect b = InkBounds(canvas);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 15);
    EXPECT_EQ(b.bottom, 13);
}

TEST(Scale, TextIsRenderedAtTheScaledSizeAndAdvancesInUnits)
{
    BPoint ends[2];
    int32 heights[2], widths[2];
    const float scales[2] = { 1, 2 };
    for (int i = 0; i < 2; i++) {
        const Canvas canvas = Drawn(scales[i], 60, 30,
            [&](Painter& p) { ends[i] = p.DrawString("Hg", -1, BPoint(5, 20), *be_plain_font); });
        const IntRect b = InkBounds(canvas);
        ASSERT_TRUE(b.IsValid());
        heights[i] = b.Height();
        widths[i] = b.Width();
    }
    // Glyphs from the font at twice the size, not blown-up pixels: twice as
    // tall within the hinting's pixel, and the pen ends where the units say.
    EXPECT_NEAR(heights[1], 2 * heights[0], 2) << heights[0] << " then " << heights[1];
    EXPECT_NEAR(widths[1], 2 * widths[0], 3) << widths[0] << " then " << widths[1];
    EXPECT_NEAR(ends[1].x, ends[0].x, 0.5f);
    EXPECT_EQ(ends[1].y, ends[0].y);
}

TEST(Scale, BitmapsAreEnlargedSmoothly)
{
    // A 2 x 1 picture, black then white, drawn over 2 x 1 units at scale 2:
    // the pixels between the two take the grey between them.
    uint32 pixels[2] = { 0xff000000, 0xffffffff };
    platform::SourceImage source;
    source.bits = reinterpret_cast<const uint8*>(pixels);
    source.width = 2;
    source.height = 1;
    source.bytesPerRow = 8;
    source.space = B_RGB32;
    const Canvas canvas = Drawn(
        2, 2, 1, [&](Painter& p) { p.DrawBitmap(source, BRect(0, 0, 1, 0), BRect(0, 0, 1, 0)); });
    EXPECT_EQ(canvas.Ink(0, 0), 255);
    EXPECT_EQ(canvas.Ink(3, 0), 0);
    EXPECT_GT(canvas.Ink(1, 0), 100);
    EXPECT_LT(canvas.Ink(1, 0), 255);
    EXPECT_GT(canvas.Ink(1, 0), canvas.Ink(2, 0));
}

// Strokes: dots, smooth even curves, gathering by maximum, and the fast
// rasteriser against a slow reference.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using platform::Painter;

namespace {

const rgb_color kBlack = make_color(0, 0, 0);

void PreparePen(Painter& painter, Canvas& canvas, float pen, bool antialias)
{
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(kBlack);
    painter.SetPenSize(pen);
    painter.SetAntialiasing(antialias);
}

void StrokeChain(Painter& painter, const std::vector<BPoint>& points)
{
    painter.StrokeLine(points[0], points[0]);
    for (size_t i = 1; i < points.size(); i++)
        painter.StrokeLine(points[i - 1], points[i]);
}

// The drawing's own curve: ring 250, gear 200, hole 100, one closed lap
// (t from 0 to 2 pi * 200 / 50), scaled and moved by the caller's needs.
std::vector<BPoint> GearCurve(double scale, double cx, double cy, double until = 25.14)
{
    std::vector<BPoint> points;
    for (double t = 0; t <= until; t += 0.01) {
        double x = 50 * std::cos(t) + 100 * std::cos(250 * t / 200);
        double y = 50 * std::sin(t) - 100 * std::sin(250 * t / 200);
        points.push_back(BPoint(float(cx + scale * x), float(cy + scale * y)));
    }
    return points;
}

// A circle of radius 60 in steps of 0.75 pixels.
std::vector<BPoint> Circle(double cx, double cy, double radius = 60, double step = 0.75)
{
    std::vector<BPoint> points;
    int n = int(std::ceil(2 * M_PI * radius / step));
    for (int i = 0; i <= n; i++) {
        double a = 2 * M_PI * i / n;
        points.push_back(
            BPoint(float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a))));
    }
    return points;
}

double DistanceToSegment(double px, double py, BPoint a, BPoint b)
{
    double ex = b.x - a.x, ey = b.y - a.y;
    double length2 = ex * ex + ey * ey;
    double t = length2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - a.x - t * ex, py - a.y - t * ey);
}

} // namespace

struct DotCase {
    float pen;
    bool antialias;
};

class ZeroLengthLine : public testing::TestWithParam<DotCase> { };

TEST_P(ZeroLengthLine, LeavesARoundDotOfThePensSize)
{
    const DotCase c = GetParam();
    Canvas canvas(40, 40);
    Painter painter;
    PreparePen(painter, canvas, c.pen, c.antialias);
    painter.StrokeLine(BPoint(20, 20), BPoint(20, 20));
    painter.Flush();

    double area = 0, sx = 0, sy = 0;
    int across = 0, down = 0;
    for (int32 y = 0; y < 40; y++) {
        for (int32 x = 0; x < 40; x++) {
            double ink = canvas.Ink(x, y) / 255.0;
            area += ink, sx += ink * x, sy += ink * y;
        }
    }
    for (int32 i = 0; i < 40; i++) {
        across += canvas.Ink(i, 20) >= 128;
        down += canvas.Ink(20, i) >= 128;
    }
    const double r = c.pen / 2;
    EXPECT_NEAR(sx / area, 20, 0.02) << "the dot is centred on the point";
    EXPECT_NEAR(sy / area, 20, 0.02);
    EXPECT_EQ(across, down) << "as tall as it is wide";
    EXPECT_LE(std::abs(across - c.pen), 1.01) << "as wide as the pen";
    if (c.antialias) {
        // Coverage clamp(r + 0.5 - d) covers pi r^2 + pi / 12 in all.
        EXPECT_NEAR(area, M_PI * r * r + M_PI / 12, 0.03 * (M_PI * r * r + 1));
    } else {
        EXPECT_NEAR(area, M_PI * r * r, 0.25 * M_PI * r * r + 1.9) << "round, not square";
        for (int32 y = 0; y < 40; y++) {
            for (int32 x = 0; x < 40; x++)
                EXPECT_TRUE(canvas.Ink(x, y) == 0 || canvas.Ink(x, y) == 255) << "crisp";
        }
    }
    if (c.pen == 1 && !c.antialias) {
        EXPECT_EQ(area, 1.0) << "a single pixel";
    }
    EXPECT_TRUE(canvas.SentinelsIntact());
}

INSTANTIATE_TEST_SUITE_P(PenSizes, ZeroLengthLine,
    testing::Values(DotCase { 1, true }, DotCase { 2, true }, DotCase { 5, true },
        DotCase { 10, true }, DotCase { 1, false }, DotCase { 2, false }, DotCase { 5, false },
        DotCase { 10, false }));

TEST(Strokes, DotAtASubPixelPositionIsCentredThere)
{
    for (float pen : { 1.0f, 4.0f, 10.0f }) {
        Canvas canvas(40, 40);
        Painter painter;
        PreparePen(painter, canvas, pen, true);
        painter.StrokeLine(BPoint(20.3f, 19.6f), BPoint(20.3f, 19.6f));
        painter.Flush();
        double area = 0, sx = 0, sy = 0;
        for (int32 y = 0; y < 40; y++) {
            for (int32 x = 0; x < 40; x++) {
                double ink = canvas.Ink(x, y) / 255.0;
                area += ink, sx += ink * x, sy += ink * y;
            }
        }
        // A one-pixel dot is sampled too coarsely for its centroid to be
        // exact; thick dots are stamped at the nearest 1/16 pixel.
        const double tolerance = pen < 2 ? 0.08 : 0.045;
        EXPECT_NEAR(sx / area, 20.3, tolerance) << "pen " << pen;
        EXPECT_NEAR(sy / area, 19.6, tolerance) << "pen " << pen;
    }
}

// The rasteriser (exact for thin pens, stamped discs for thick ones) against
// coverage computed the slow way, pixel by pixel in double precision:
// max over the strokes of clamp(r + 0.5 - distance, 0, 1).
TEST(Strokes, MatchTheDistanceReferenceWithinTolerance)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(8, 56);
    std::uniform_real_distribution<float> step(-3, 3);
    for (float pen : { 1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 7.5f, 10.0f, 14.0f }) {
        Canvas canvas(64, 64);
        Painter painter;
        PreparePen(painter, canvas, pen, true);
        std::vector<BPoint> points { BPoint(place(random), place(random)) };
        for (int i = 0; i < 12; i++) {
            BPoint last = points.back();
            float scale = i % 3 == 0 ? 0.3f : 1.0f; // short and longer strokes
            points.push_back(BPoint(std::clamp(last.x + scale * step(random), 4.0f, 60.0f),
                std::clamp(last.y + scale * step(random), 4.0f, 60.0f)));
        }
        StrokeChain(painter, points);
        painter.Flush();

        // Pens from 3 to 10 are stamped from discs on a 1/16-pixel grid, a
        // row of them along each stroke: up to 1/32 pixel off, and dents of
        // up to a fiftieth of a pixel between discs.
        const int tolerance = pen >= 3 && pen <= 10 ? 14 : 2;
        double totalError = 0;
        int worst = 0;
        for (int32 y = 0; y < 64; y++) {
            for (int32 x = 0; x < 64; x++) {
                double best = 1e9;
                for (size_t i = 1; i < points.size(); i++)
                    best = std::min(best, DistanceToSegment(x, y, points[i - 1], points[i]));
                double expected = std::clamp(pen / 2 + 0.5 - best, 0.0, 1.0) * 255;
                int error = int(std::lround(std::fabs(canvas.Ink(x, y) - expected)));
                worst = std::max(worst, error);
                totalError += error;
            }
        }
        EXPECT_LE(worst, tolerance) << "pen " << pen;
        EXPECT_LE(totalError / (64 * 64), 0.5) << "pen " << pen;
    }
}

// Without antialiasing a pixel is in exactly when its centre is within the
// pen's radius of a stroke.
TEST(Strokes, CrispThickStrokesCoverThePixelsWithinThePensRadius)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(10, 30);
    for (float pen : { 2.0f, 3.0f, 5.0f, 10.0f }) {
        Canvas canvas(40, 40);
        Painter painter;
        PreparePen(painter, canvas, pen, false);
        std::vector<BPoint> points;
        for (int i = 0; i < 6; i++)
            points.push_back(BPoint(place(random), place(random)));
        StrokeChain(painter, points);
        painter.Flush();
        for (int32 y = 0; y < 40; y++) {
            for (int32 x = 0; x < 40; x++) {
                double best = 1e9;
                for (size_t i = 1; i < points.size(); i++)
                    best = std::min(best, DistanceToSegment(x, y, points[i - 1], points[i]));
                if (std::fabs(best - pen / 2) < 1e-3)
                    continue; // on the edge: either answer is right
                EXPECT_EQ(canvas.Ink(x, y), best <= pen / 2 ? 255 : 0)
                    << "pen " << pen << " at " << x << "," << y;
            }
        }
    }
}

// The same strokes against the area they cover, by 8 x 8 samples a pixel:
// the distance rule is a good estimate of area, so the stroke is where it
// should be and as thick as it should be.
TEST(Strokes, CoverAboutTheAreaOfTheirOutline)
{
    std::vector<BPoint> points = Circle(32, 32, 20, 0.75);
    for (float pen : { 1.0f, 3.0f, 10.0f }) {
        Canvas canvas(64, 64);
        Painter painter;
        PreparePen(painter, canvas, pen, true);
        StrokeChain(painter, points);
        painter.Flush();
        double totalInk = 0, totalArea = 0;
        int worst = 0;
        for (int32 y = 0; y < 64; y++) {
            for (int32 x = 0; x < 64; x++) {
                int inside = 0;
                for (int sy = 0; sy < 8; sy++) {
                    for (int sx = 0; sx < 8; sx++) {
                        double px = x - 0.5 + (sx + 0.5) / 8, py = y - 0.5 + (sy + 0.5) / 8;
                        double d = std::fabs(std::hypot(px - 32, py - 32) - 20);
                        inside += d <= pen / 2;
                    }
                }
                double area = inside / 64.0 * 255;
                worst = std::max(worst, int(std::lround(std::fabs(canvas.Ink(x, y) - area))));
                totalInk += canvas.Ink(x, y), totalArea += area;
            }
        }
        EXPECT_LE(worst, 60) << "pen " << pen;
        EXPECT_NEAR(totalInk / totalArea, 1.0, 0.02) << "pen " << pen;
    }
}

// Across the stroke, the ink adds up to the pen's width wherever it is
// measured: along each row and column that crosses the ring, the ink equals
// the length of that line inside the ideal ring of the pen's width. No beads
// for thin pens, no waist for thick ones, and no gaps along the middle.
TEST(Strokes, ThickAndThinCurvesHaveEvenWidthAndNoGaps)
{
    const double radius = 60, centre = 80;
    for (float pen : { 1.0f, 2.0f, 5.0f, 10.0f }) {
        for (double step : { 0.75, 1.3 }) {
            Canvas canvas(160, 160);
            Painter painter;
            PreparePen(painter, canvas, pen, true);
            StrokeChain(painter, Circle(centre, centre, radius, step));
            painter.Flush();
            const double outer = radius + pen / 2, inner = radius - pen / 2;
            double worst = 0;
            for (int32 line = 45; line <= 115; line++) {
                double offset = line - centre;
                double expected = std::sqrt(outer * outer - offset * offset)
                    - std::sqrt(inner * inner - offset * offset);
                double row = 0, column = 0;
                for (int32 i = 0; i < 80; i++) {
                    row += canvas.Ink(i, line) / 255.0;
                    column += canvas.Ink(line, i) / 255.0;
                }
                worst
                    = std::max({ worst, std::fabs(row - expected), std::fabs(column - expected) });
            }
            // Summing pixels samples each soft edge, which alone is off by up
            // to a tenth of a pixel where the edge is slanted.
            EXPECT_LE(worst, 0.1 + 0.01 * pen) << "pen " << pen << " step " << step;

            double faintest = 255;
            for (int i = 0; i < 3600; i++) {
                double a = i * M_PI / 1800;
                double x = centre + radius * std::cos(a), y = centre + radius * std::sin(a);
                int32 x0 = int32(std::floor(x)), y0 = int32(std::floor(y));
                int best = std::max({ canvas.Ink(x0, y0), canvas.Ink(x0 + 1, y0),
                    canvas.Ink(x0, y0 + 1), canvas.Ink(x0 + 1, y0 + 1) });
                faintest = std::min(faintest, double(best));
            }
            EXPECT_GE(faintest, pen >= 2 ? 200 : 120) << "pen " << pen << " step " << step;
        }
    }
}

// Strokes are gathered by maximum and composited once: a curve drawn 57
// times over itself is exactly the curve drawn once, edges and all.
TEST(Strokes, CurveRetracedManyTimesKeepsItsSoftEdges)
{
    for (float pen : { 1.0f, 10.0f }) {
        std::vector<BPoint> lap = GearCurve(0.4, 80, 80);
        Canvas once(160, 160), many(160, 160);
        Painter painter;
        PreparePen(painter, once, pen, true);
        StrokeChain(painter, lap);
        painter.Flush();
        PreparePen(painter, many, pen, true);
        for (int i = 0; i < 57; i++)
            StrokeChain(painter, lap);
        painter.Flush();

        int softPixels = 0, different = 0;
        for (int32 y = 0; y < 160; y++) {
            for (int32 x = 0; x < 160; x++) {
                int ink = once.Ink(x, y);
                softPixels += ink > 0 && ink < 255;
                different += once.Raw(x, y) != many.Raw(x, y);
            }
        }
        EXPECT_GT(softPixels, 500) << "the edges are antialiased";
        EXPECT_EQ(different, 0) << "pen " << pen;
    }
}

// Thick pens stamp neighbouring discs of a curve together; the same strokes
// in a shuffled order are stamped one disc at a time (each with its start
// disc, the end disc of the stroke before it in the curve). Both must give
// the same pixels, also where the curve leaves the canvas. The steps run
// from under two pixels to nearly four (all stamped), and two
// in every five are left out: discs that are neighbours in the order lie
// two steps apart there.
TEST(Strokes, ThickCurveInShuffledOrderGivesTheSamePixels)
{
    std::vector<BPoint> points;
    for (double t = 0; t <= 25.14; t += 0.044) {
        double x = 50 * std::cos(t) + 100 * std::cos(250 * t / 200);
        double y = 50 * std::sin(t) - 100 * std::sin(250 * t / 200);
        points.push_back(BPoint(float(84 + 0.5 * x), float(80 + 0.5 * y)));
    }
    std::vector<size_t> inOrder;
    for (size_t i = 1; i < points.size(); i++) {
        if (i % 5 > 1)
            inOrder.push_back(i);
    }
    std::vector<size_t> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(24));
    for (float pen : { 3.0f, 5.0f, 7.5f, 10.0f, 10.9f }) {
        Canvas canvases[2] = { Canvas(160, 160), Canvas(160, 160) };
        Painter painter;
        for (int c = 0; c < 2; c++) {
            PreparePen(painter, canvases[c], pen, true);
            for (size_t i : c == 0 ? inOrder : shuffled)
                painter.StrokeLine(points[i - 1], points[i]);
            painter.Flush();
        }
        int different = 0;
        for (int32 y = 0; y < 160; y++) {
            for (int32 x = 0; x < 160; x++)
                different += canvases[0].Raw(x, y) != canvases[1].Raw(x, y);
        }
        EXPECT_EQ(different, 0) << "pen " << pen;
    }
}

TEST(Strokes, AreGatheredUntilFlushedAndDrawnInTheirOwnColour)
{
    Canvas canvas(20, 20);
    Painter painter;
    PreparePen(painter, canvas, 3, true);
    painter.StrokeLine(BPoint(5, 5), BPoint(15, 5));
    EXPECT_EQ(canvas.At(10, 5), make_color(255, 255, 255)) << "nothing composited yet";
    EXPECT_TRUE(painter.HasPendingStrokes());

    // Changing the colour composites the gathered strokes in the old one.
    painter.SetHighColor(make_color(255, 0, 0));
    EXPECT_FALSE(painter.HasPendingStrokes());
    EXPECT_EQ(canvas.At(10, 5), kBlack);
    painter.StrokeLine(BPoint(5, 12), BPoint(15, 12));
    painter.Flush();
    EXPECT_EQ(canvas.At(10, 12), make_color(255, 0, 0));

    platform::IntRect changed;
    ASSERT_TRUE(painter.TakeChangedBounds(&changed));
    EXPECT_LE(changed.left, 4);
    EXPECT_GE(changed.right, 16);
    EXPECT_LE(changed.top, 4);
    EXPECT_GE(changed.bottom, 13);
    EXPECT_FALSE(painter.TakeChangedBounds(&changed));
}

// Thin strokes wait in a queue inside the painter: those of a run longer
// than the queue, and the few still waiting when the colour changes or the
// painter flushes, all land in the colour they were drawn in.
TEST(Strokes, LongRunsOfThinStrokesLandWholeInTheirOwnColour)
{
    const rgb_color kRed = make_color(255, 0, 0);
    Canvas canvas(80, 40);
    Painter painter;
    PreparePen(painter, canvas, 1, true);
    for (int i = 0; i < 70; i++)
        painter.StrokeLine(BPoint(5 + 0.75f * i, 10), BPoint(5 + 0.75f * (i + 1), 10));
    painter.SetHighColor(kRed);
    for (int i = 0; i < 45; i++)
        painter.StrokeLine(BPoint(5 + 0.75f * i, 30), BPoint(5 + 0.75f * (i + 1), 30));
    EXPECT_EQ(canvas.At(20, 30), make_color(255, 255, 255)) << "the red run is still gathered";
    painter.Flush();

    for (int32 x = 5; x <= 57; x++)
        EXPECT_EQ(canvas.At(x, 10), kBlack) << x;
    for (int32 x = 5; x <= 38; x++)
        EXPECT_EQ(canvas.At(x, 30), kRed) << x;
    for (int32 y = 0; y < 40; y++) {
        for (int32 x = 0; x < 80; x++) {
            rgb_color c = canvas.At(x, y);
            if (y < 20)
                EXPECT_TRUE(c.red == c.green && c.green == c.blue) << x << "," << y;
            else
                EXPECT_TRUE(c.red == 255 && c.green == c.blue) << x << "," << y;
        }
    }
    EXPECT_LT(canvas.Ink(60, 10), 10) << "nothing beyond the last stroke's cap";
    EXPECT_EQ(canvas.At(2, 30), make_color(255, 255, 255));
    EXPECT_LT(canvas.Ink(41, 30), 10);
    EXPECT_TRUE(canvas.SentinelsIntact());
}

TEST(Strokes, PartlyCoveredPixelsBlendTowardsThePenColour)
{
    Canvas canvas(20, 20, make_color(200, 100, 0));
    Painter painter;
    PreparePen(painter, canvas, 1, true);
    painter.SetHighColor(make_color(0, 200, 100));
    // Half a pixel off the row: rows 10 and 11 each get half coverage.
    painter.StrokeLine(BPoint(2, 10.5f), BPoint(17, 10.5f));
    painter.Flush();
    rgb_color c = canvas.At(9, 10);
    EXPECT_NEAR(c.red, 100, 1);
    EXPECT_NEAR(c.green, 150, 1);
    EXPECT_NEAR(c.blue, 50, 1);
    EXPECT_EQ(canvas.At(9, 10), canvas.At(9, 11));
}

// Crisp lines as control bevels are drawn: whole coordinates give exactly
// the pixels between the ends.
TEST(Strokes, CrispThinLinesLandExactlyOnThePixels)
{
    struct Case {
        BPoint from, to;
        bool (*on)(int32 x, int32 y);
    };
    const Case cases[] = {
        { BPoint(2, 5), BPoint(12, 5),
            [](int32 x, int32 y) { return y == 5 && x >= 2 && x <= 12; } },
        { BPoint(7, 14), BPoint(7, 3),
            [](int32 x, int32 y) { return x == 7 && y >= 3 && y <= 14; } },
        { BPoint(1, 1), BPoint(9, 9), [](int32 x, int32 y) { return x == y && x >= 1 && x <= 9; } },
        { BPoint(4, 4), BPoint(4, 4), [](int32 x, int32 y) { return x == 4 && y == 4; } },
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 16);
        Painter painter;
        PreparePen(painter, canvas, 1, false);
        painter.StrokeLine(c.from, c.to);
        painter.Flush();
        for (int32 y = 0; y < 16; y++) {
            for (int32 x = 0; x < 16; x++)
                EXPECT_EQ(canvas.Ink(x, y), c.on(x, y) ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(Strokes, PointsThatAreNotNumbersDrawNothing)
{
    Canvas canvas(16, 16);
    Painter painter;
    PreparePen(painter, canvas, 5, true);
    painter.StrokeLine(BPoint(NAN, 3), BPoint(5, 5));
    painter.StrokeLine(BPoint(5, 5), BPoint(INFINITY, -INFINITY));
    painter.Flush();
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 16; x++)
            ASSERT_EQ(canvas.Ink(x, y), 0);
    }
    EXPECT_TRUE(canvas.SentinelsIntact());
}

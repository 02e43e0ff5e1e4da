// Strokes rasterised on the painter's worker thread against the same strokes
// rasterised on the drawing thread, which stays the reference.
#include "Canvas.h"

#include "interface/painter/StrokeWorker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using platform::Painter;

namespace {

// A gear curve as the drawing makes it: ring R, rolling gear r, hole p, t
// from 0 in steps of 0.01 up to until, optionally carried round by a third
// gear whose centre orbits at offset; moved by (cx, cy).
std::vector<BPoint> GearCurve(
    int R, int r, int p, double until, double offset = 0, double cx = 250, double cy = 250)
{
    std::vector<BPoint> points;
    double third = 0;
    for (double t = 0; t <= until; t += 0.01) {
        double x = (R - r) * std::cos(t) + p * std::cos(R * t / r);
        double y = (R - r) * std::sin(t) - p * std::sin(R * t / r);
        if (offset != 0) {
            x += std::cos(third) * offset;
            y += std::sin(third) * offset;
            third -= 0.1;
        }
        points.push_back(BPoint(float(x + cx), float(y + cy)));
    }
    return points;
}

struct Picture {
    const char* name;
    std::vector<BPoint> points;
};

// Draws the chain as the drawing thread does (a dot, then one line a point)
// with a colour change at the middle, which must wait for every block.
void Draw(Painter& painter, Canvas& canvas, const Picture& picture, float pen, bool antialias)
{
    painter.SetTarget(canvas.Buffer());
    painter.SetAntialiasing(antialias);
    painter.SetPenSize(pen);
    painter.SetHighColor(make_color(255, 0, 0));
    const std::vector<BPoint>& points = picture.points;
    for (size_t i = 0; i < points.size(); i++) {
        if (i == points.size() / 2)
            painter.SetHighColor(make_color(0, 0, 255));
        painter.StrokeLine(points[i == 0 ? 0 : i - 1], points[i]);
    }
    painter.Flush();
}

} // namespace

TEST(StrokeWorker, GivesTheOneThreadImageByteForByte)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Picture> pictures = {
        { "default curve", GearCurve(250, 200, 100, 500) },
        { "fixed angle off", GearCurve(250, 150, 100, 360.0f * 150 / 50) },
        { "third gear", GearCurve(225, 200, 100, 500, 25) },
        { "all in one place", GearCurve(2, 1, 0, 500) },
        { "partly outside the image", GearCurve(250, 200, 100, 500, 0, 120, 60) },
        { "with points that are not numbers", GearCurve(250, 200, 100, 200) },
    };
    for (size_t i = 0; i < pictures.back().points.size(); i += 9001)
        pictures.back().points[i] = BPoint(nan, 10);

    struct Pen {
        float size;
        bool antialias;
    };
    const Pen pens[] = { { 1, true }, { 2, true }, { 3, true }, { 5, true }, { 7.5f, true },
        { 10, true }, { 14, true }, { 1, false }, { 4, false } };
    for (const Picture& picture : pictures) {
        for (const Pen& pen : pens) {
            SCOPED_TRACE(testing::Message()
                << picture.name << ", pen " << pen.size << (pen.antialias ? "" : " crisp"));
            Canvas reference(501, 504, make_color(216, 216, 216));
            Canvas threaded(501, 504, make_color(216, 216, 216));
            Painter one;
            Draw(one, reference, picture, pen.size, pen.antialias);
            Painter two;
            two.SetStrokeWorker(true);
            Draw(two, threaded, picture, pen.size, pen.antialias);
            EXPECT_EQ(two.StrokeWorkerStarted(), platform::StrokeWorker::SecondCoreAvailable());

            int different = 0;
            for (int32 y = 0; y < 504; y++) {
                for (int32 x = 0; x < 501; x++)
                    different += reference.Raw(x, y) != threaded.Raw(x, y) ? 1 : 0;
            }
            EXPECT_EQ(different, 0);
        }
    }
}

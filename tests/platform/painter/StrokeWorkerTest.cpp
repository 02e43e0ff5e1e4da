// Strokes rasterised on other threads than the drawing one (the painter's
// worker, a chain's threads) against the same strokes rasterised on the
// drawing thread, which stays the reference.
#include "Canvas.h"

#include "interface/painter/StrokeWorker.h"

#include <InterfaceTestingSeams.h>
#include <OS.h>
#include <StrokeChain.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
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

// The lines of points[from] to points[to - 1] as a chain: its first line
// starts at points[from - 1], or is a dot at points[0] when from is 0.
class PointsChain : public BStrokeChain {
public:
    PointsChain(const std::vector<BPoint>& points, size_t from, size_t to)
        : fPoints(points)
        , fFrom(from)
        , fTo(to)
    {
    }

    int32 BlockPoints(int32 block, BPoint* out) override
    {
        const size_t first = fFrom + size_t(block) * kBlockLength;
        if (first >= fTo)
            return 0;
        const size_t count = std::min<size_t>(kBlockLength, fTo - first);
        out[0] = fPoints[first == 0 ? 0 : first - 1];
        std::copy(fPoints.begin() + ptrdiff_t(first), fPoints.begin() + ptrdiff_t(first + count),
            out + 1);
        return int32(count);
    }

private:
    const std::vector<BPoint>& fPoints;
    size_t fFrom, fTo;
};

// The same drawing as Draw, with most of the lines in two chains: a few
// lines one by one, a chain up to the middle, the colour change, a chain of
// the rest.
void DrawChains(Painter& painter, Canvas& canvas, const Picture& picture, float pen, bool antialias)
{
    painter.SetTarget(canvas.Buffer());
    painter.SetAntialiasing(antialias);
    painter.SetPenSize(pen);
    painter.SetHighColor(make_color(255, 0, 0));
    const std::vector<BPoint>& points = picture.points;
    const size_t half = points.size() / 2, byHand = std::min<size_t>(1000, half);
    for (size_t i = 0; i < byHand; i++)
        painter.StrokeLine(points[i == 0 ? 0 : i - 1], points[i]);
    BPoint last;
    PointsChain first(points, byHand, half);
    EXPECT_EQ(painter.StrokeChain(first, B_SOLID_HIGH, &last), half > byHand);
    painter.SetHighColor(make_color(0, 0, 255));
    PointsChain second(points, half, points.size());
    EXPECT_TRUE(painter.StrokeChain(second, B_SOLID_HIGH, &last));
    EXPECT_EQ(last, points.back());
    painter.Flush();
}

int CountDifferent(const Canvas& a, const Canvas& b)
{
    int different = 0;
    for (int32 y = 0; y < a.Height(); y++) {
        for (int32 x = 0; x < a.Width(); x++)
            different += a.Raw(x, y) != b.Raw(x, y) ? 1 : 0;
    }
    return different;
}

std::vector<Picture> Pictures()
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
    return pictures;
}

} // namespace

TEST(StrokeWorker, GivesTheOneThreadImageByteForByte)
{
    std::vector<Picture> pictures = Pictures();
    struct Pen {
        float size;
        bool antialias;
    };
    std::vector<Pen> pens = { { 1, true }, { 2, true }, { 3, true }, { 5, true }, { 7.5f, true },
        { 10, true }, { 14, true }, { 1, false }, { 4, false } };
#if defined(__SANITIZE_THREAD__)
    // A race of the worker with the drawing thread shows in one picture,
    // with each rasteriser; the odd pictures are for the address sanitizer,
    // which runs them all.
    pictures.resize(1);
    pens = { { 1, true }, { 10, true }, { 1, false } };
#endif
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
            EXPECT_EQ(CountDifferent(reference, threaded), 0);
        }
    }
}

TEST(StrokeChain, GivesTheOneThreadImageByteForByteOnAnyNumberOfThreads)
{
    std::vector<Picture> pictures = Pictures();
    struct Pen {
        float size;
        bool antialias;
    };
    std::vector<Pen> pens
        = { { 1, true }, { 3, true }, { 10, true }, { 14, true }, { 1, false }, { 4, false } };
    std::vector<int> threadCounts = { 1, 2, 3, 8 };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // What a sanitizer looks for (a race of the threads, a write out of a
    // mask) shows in one picture, with each rasteriser; it slows the rest
    // down many times.
    pictures.resize(1);
    pens = { { 1, true }, { 10, true }, { 1, false } };
    threadCounts = { 1, 8 };
#else
    // Enough blocks to go round eight threads a few times.
    pictures.push_back({ "many blocks", GearCurve(250, 240, 100, 3000) });
#endif
    for (const Picture& picture : pictures) {
        for (const Pen& pen : pens) {
            Canvas reference(501, 504, make_color(216, 216, 216));
            Painter one;
            Draw(one, reference, picture, pen.size, pen.antialias);
            for (int threads : threadCounts) {
                SCOPED_TRACE(testing::Message()
                    << picture.name << ", pen " << pen.size << (pen.antialias ? "" : " crisp")
                    << ", " << threads << " threads");
                platform::SetStrokeChainThreads(threads);
                Canvas chained(501, 504, make_color(216, 216, 216));
                // As a bitmap's painter: the lines before the chain may be
                // on the worker still.
                Painter two;
                two.SetStrokeWorker(true);
                DrawChains(two, chained, picture, pen.size, pen.antialias);
                EXPECT_EQ(CountDifferent(reference, chained), 0);
            }
        }
    }
    platform::SetStrokeChainThreads(0);
}

namespace {

// A chain that visits the pixels of a canvas one after the other, row by
// row, each row the other way from the last (eight points a pixel), so that
// a crisp pen leaves the pixels up to some place in that order and none
// after. Block 13 on wait until the drawing thread has been killed, and
// the blocks that the other threads may take while it notices wait a while
// longer, so that the chain cannot run to its end before it stops.
class ScanChain : public BStrokeChain {
public:
    static constexpr int32 kWidth = 512, kHeight = 800, kSteps = 8;
    static constexpr int32 kHeldBlock = 13;

    int32 BlockPoints(int32 block, BPoint* out) override
    {
        if (block >= kHeldBlock) {
            reachedHeldBlock = true;
            while (!killed)
                std::this_thread::yield();
        }
        if (block >= kHeldBlock + 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64 total = int64(kWidth) * kHeight * kSteps;
        const int64 first = int64(block) * kBlockLength;
        if (first >= total)
            return 0;
        const int32 count = int32(std::min<int64>(kBlockLength, total - first));
        out[0] = Point(first == 0 ? 0 : first - 1);
        for (int32 i = 1; i <= count; i++)
            out[i] = Point(first + i - 1);
        return count;
    }

    // Where pixel number `place` of the visit lies.
    static BPoint PixelOf(int64 place)
    {
        const int32 y = int32(place / kWidth), column = int32(place % kWidth);
        return BPoint(float(y % 2 == 0 ? column : kWidth - 1 - column), float(y));
    }

    std::atomic<bool> reachedHeldBlock { false };
    std::atomic<bool> killed { false };

private:
    static BPoint Point(int64 index)
    {
        // Within 0.44 of the pixel's centre: every point rounds to it.
        const float step = float(index % kSteps) / kSteps - 0.4375f;
        const BPoint pixel = PixelOf(index / kSteps);
        const bool forward = (index / kSteps / kWidth) % 2 == 0;
        return BPoint(pixel.x + (forward ? step : -step), pixel.y);
    }
};

struct ChainDrawing {
    Painter* painter;
    ScanChain* chain;
};

int32 DrawChain(void* data)
{
    auto* drawing = static_cast<ChainDrawing*>(data);
    BPoint last;
    drawing->painter->StrokeChain(*drawing->chain, B_SOLID_HIGH, &last);
    return 0;
}

} // namespace

// Stop in the middle of a long chain: the drawing thread ends soon, and the
// strokes gathered are those of the chain up to some place, with no gap.
TEST(StrokeChain, KilledDrawingThreadLeavesAPrefixOfTheChain)
{
    for (int threads : { 1, 2, 8 }) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        platform::SetStrokeChainThreads(threads);
        Canvas canvas(ScanChain::kWidth, ScanChain::kHeight);
        Painter painter;
        painter.SetTarget(canvas.Buffer());
        painter.SetHighColor(make_color(0, 0, 0));
        ScanChain chain;
        ChainDrawing drawing { &painter, &chain };
        const thread_id drawer = spawn_thread(DrawChain, "chain drawer", 10, &drawing);
        ASSERT_GT(drawer, 0);
        resume_thread(drawer);
        while (!chain.reachedHeldBlock)
            std::this_thread::yield();
        kill_thread(drawer);
        chain.killed = true;
        status_t exitValue;
        wait_for_thread(drawer, &exitValue);
        painter.Flush();

        const int64 pixels = int64(ScanChain::kWidth) * ScanChain::kHeight;
        int64 inked = 0;
        while (inked < pixels) {
            const BPoint p = ScanChain::PixelOf(inked);
            if (canvas.Ink(int32(p.x), int32(p.y)) != 255)
                break;
            inked++;
        }
        int64 strayInk = 0;
        for (int64 place = inked; place < pixels; place++) {
            const BPoint p = ScanChain::PixelOf(place);
            strayInk += canvas.Ink(int32(p.x), int32(p.y)) != 0 ? 1 : 0;
        }
        EXPECT_EQ(strayInk, 0) << "ink after a gap at pixel " << inked;
        // Every block taken before the kill is drawn whole.
        EXPECT_GE(
            inked, int64(ScanChain::kHeldBlock) * BStrokeChain::kBlockLength / ScanChain::kSteps);
        EXPECT_LT(inked, pixels) << "the chain was drawn to its end";
    }
    platform::SetStrokeChainThreads(0);
}

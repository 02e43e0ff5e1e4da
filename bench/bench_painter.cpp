// The painter's hot path: antialiased strokes of 0.75 pixels along the gear
// curve into the 501 x 504 image, and the flush that composites them.
#include "interface/painter/Painter.h"

#include <StrokeChain.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::Painter;
using platform::PixelBuffer;

namespace {

constexpr int32 kWidth = 501;
constexpr int32 kHeight = 504;

// Successive points of the default curve (ring 250, gear 200, hole 100) in
// steps of 0.01, as the drawing thread makes them.
const std::vector<BPoint>& CurvePoints()
{
    static std::vector<BPoint> points = [] {
        std::vector<BPoint> result;
        const double R = 250, r = 200, p = 100;
        for (double t = 0; t <= 500; t += 0.01) {
            double x = (R - r) * std::cos(t) + p * std::cos(R * t / r);
            double y = (R - r) * std::sin(t) - p * std::sin(R * t / r);
            result.push_back(BPoint(float(x + 350 - 100), float(y + 250)));
        }
        return result;
    }();
    return points;
}

// A circle of radius 75 about the image's centre in steps of 0.01: strokes of
// 0.75 pixels, the curve's shortest and most common step.
const std::vector<BPoint>& ShortStepPoints()
{
    static std::vector<BPoint> points = [] {
        std::vector<BPoint> result;
        for (double t = 0; t <= 500; t += 0.01)
            result.push_back(BPoint(float(250 + 75 * std::cos(t)), float(252 + 75 * std::sin(t))));
        return result;
    }();
    return points;
}

struct Image {
    std::vector<uint32> pixels = std::vector<uint32>(size_t(kWidth) * kHeight, 0xffd8d8d8);
    PixelBuffer Buffer()
    {
        return PixelBuffer { reinterpret_cast<uint8*>(pixels.data()), kWidth, kHeight, kWidth * 4 };
    }
};

void StrokePoints(benchmark::State& state, const std::vector<BPoint>& points)
{
    const float pen = float(state.range(0));
    Image image;
    Painter painter;
    painter.SetTarget(image.Buffer());
    painter.SetAntialiasing(true);
    painter.SetHighColor(make_color(255, 0, 0));
    painter.SetPenSize(pen);
    size_t i = 1;
    int64 strokes = 0;
    for (auto _ : state) {
        painter.StrokeLine(points[i - 1], points[i]);
        if (++i == points.size())
            i = 1;
        strokes++;
    }
    painter.Flush();
    benchmark::DoNotOptimize(image.pixels.data());
    state.SetItemsProcessed(strokes);
    state.counters["ns/stroke"] = benchmark::Counter(
        double(strokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void StrokeCurve(benchmark::State& state)
{
    StrokePoints(state, CurvePoints());
}
BENCHMARK(StrokeCurve)->Arg(1)->Arg(2)->Arg(5)->Arg(10);

void StrokeShortSteps(benchmark::State& state)
{
    StrokePoints(state, ShortStepPoints());
}
BENCHMARK(StrokeShortSteps)->Arg(1)->Arg(2)->Arg(5)->Arg(10);

// The whole default drawing (50,001 strokes) and its flush, per drawing.
void DrawWholeCurve(benchmark::State& state)
{
    const float pen = float(state.range(0));
    const auto& points = CurvePoints();
    Image image;
    Painter painter;
    painter.SetTarget(image.Buffer());
    painter.SetAntialiasing(true);
    painter.SetHighColor(make_color(255, 0, 0));
    painter.SetPenSize(pen);
    for (auto _ : state) {
        painter.StrokeLine(points[0], points[0]);
        for (size_t i = 1; i < points.size(); i++)
            painter.StrokeLine(points[i - 1], points[i]);
        painter.Flush();
    }
    state.counters["ns/stroke"] = benchmark::Counter(double(state.iterations()) * points.size(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawWholeCurve)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The first million points of the longest curve (ring 250, gear 249, hole
// 100, steps of 0.01).
const std::vector<BPoint>& LongestCurveStart()
{
    static const std::vector<BPoint> points = [] {
        std::vector<BPoint> result;
        for (int i = 0; i < 1000000; i++) {
            const double t = i * 0.01, turn = 250 * t / 249;
            result.push_back(BPoint(float(std::cos(t) + 100 * std::cos(turn) + 250),
                float(std::sin(t) - 100 * std::sin(turn) + 250)));
        }
        return result;
    }();
    return points;
}

// Those points as a chain of lines.
class PointsChain : public BStrokeChain {
public:
    explicit PointsChain(const std::vector<BPoint>& points)
        : fPoints(points)
    {
    }

    int32 BlockPoints(int32 block, BPoint* out) override
    {
        const size_t first = 1 + size_t(block) * kBlockLength;
        if (first >= fPoints.size())
            return 0;
        const size_t count = std::min<size_t>(kBlockLength, fPoints.size() - first);
        std::copy(fPoints.begin() + ptrdiff_t(first - 1),
            fPoints.begin() + ptrdiff_t(first + count), out);
        return int32(count);
    }

private:
    const std::vector<BPoint>& fPoints;
};

// Their strokes, one StrokeLine at a time or as one chain (on as many
// threads as the process may use): the rasteriser's cost for the strokes
// of the longest drawing.
void DrawLongestCurveStart(benchmark::State& state)
{
    const auto& points = LongestCurveStart();
    const bool chain = state.range(1) != 0;
    Image image;
    Painter painter;
    painter.SetTarget(image.Buffer());
    painter.SetAntialiasing(true);
    painter.SetHighColor(make_color(255, 0, 0));
    painter.SetPenSize(float(state.range(0)));
    for (auto _ : state) {
        if (chain) {
            PointsChain lines(points);
            BPoint last;
            painter.StrokeLine(points[0], points[0]);
            painter.StrokeChain(lines, B_SOLID_HIGH, &last);
        } else {
            for (size_t i = 1; i < points.size(); i++)
                painter.StrokeLine(points[i - 1], points[i]);
        }
        painter.Flush();
    }
    state.counters["ns/stroke"] = benchmark::Counter(double(state.iterations()) * points.size(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawLongestCurveStart)
    ->ArgsProduct({ { 1, 10 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);

// The drawing thread's loop for the default curve with the fixed angle
// (50,001 points, cosines and sines computed per point as it does), with
// and without the strokes: the difference is the painter's share.
template<bool kStroke>
void TraceDefaultCurve(benchmark::State& state)
{
    const float pen = float(state.range(0));
    Image image;
    Painter painter;
    painter.SetTarget(image.Buffer());
    painter.SetAntialiasing(true);
    painter.SetHighColor(make_color(255, 0, 0));
    painter.SetPenSize(pen);
    int64 points = 0;
    for (auto _ : state) {
        double previousX = 0, previousY = 0;
        for (double t = 0; t <= 500; t += 0.01) {
            double x = 50.0 * std::cos(t) + 100.0 * std::cos(250 * t / 200) + 350.0;
            double y = 50.0 * std::sin(t) - 100.0 * std::sin(250 * t / 200) + 250.0;
            if (t == 0)
                previousX = x, previousY = y;
            if constexpr (kStroke) {
                painter.StrokeLine(BPoint(float(previousX - 100.0), float(previousY)),
                    BPoint(float(x - 100.0), float(y)));
            } else {
                benchmark::DoNotOptimize(x);
                benchmark::DoNotOptimize(y);
            }
            previousX = x, previousY = y;
            points++;
        }
        painter.Flush();
    }
    state.counters["ns/point"] = benchmark::Counter(
        double(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TraceDefaultCurve<false>)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TraceDefaultCurve<true>)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Flush alone, after the curve's strokes are gathered.
void FlushCurve(benchmark::State& state)
{
    const auto& points = CurvePoints();
    Image image;
    Painter painter;
    painter.SetTarget(image.Buffer());
    painter.SetAntialiasing(true);
    painter.SetPenSize(float(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 1; i < points.size(); i++)
            painter.StrokeLine(points[i - 1], points[i]);
        state.ResumeTiming();
        painter.Flush();
    }
}
BENCHMARK(FlushCurve)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The canvas showing the whole 501 x 504 image in its window (B_OP_OVER, as
// the canvas draws it): copied at scale 1, smoothly enlarged at scale 2.
void ShowImageInWindow(benchmark::State& state)
{
    const float scale = float(state.range(0));
    std::vector<uint32> image(size_t(501) * 504, 0xffd8d8d8);
    const int32 width = int32(501 * scale), height = int32(504 * scale);
    std::vector<uint32> window(size_t(width) * height, 0xffffffff);
    platform::Painter painter;
    painter.SetScale(scale);
    painter.SetTarget(
        PixelBuffer { reinterpret_cast<uint8*>(window.data()), width, height, width * 4 });
    painter.SetDrawingMode(B_OP_OVER);
    platform::SourceImage source;
    source.bits = reinterpret_cast<const uint8*>(image.data());
    source.width = 501;
    source.height = 504;
    source.bytesPerRow = 501 * 4;
    for (auto _ : state) {
        painter.DrawBitmap(source, BRect(0, 0, 500, 503), BRect(0, 0, 500, 503));
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(ShowImageInWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

// BView::StrokeLine on the view of a 501 x 504 bitmap, the drawing thread's
// hot path, beside the bare painter doing the same strokes: the difference
// is what the view adds (kill point, lock check, current-view test).
#include "interface/painter/Painter.h"

#include <Bitmap.h>
#include <View.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A circle of radius 75 in steps of 0.01: strokes of 0.75 pixels.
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

void ViewStrokeLine(benchmark::State& state)
{
    const auto& points = ShortStepPoints();
    BBitmap image(BRect(0, 0, 500, 503), B_RGB32, true, true);
    BView* view = new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE,
        B_FULL_UPDATE_ON_RESIZE | B_PULSE_NEEDED | B_SUBPIXEL_PRECISE);
    image.AddChild(view);
    view->LockLooper();
    view->SetViewColor(216, 216, 216, 255);
    view->SetHighColor(255, 0, 0);
    view->SetPenSize(float(state.range(0)));
    size_t i = 1;
    int64 strokes = 0;
    for (auto _ : state) {
        view->StrokeLine(points[i - 1], points[i], B_SOLID_HIGH);
        if (++i == points.size())
            i = 1;
        strokes++;
    }
    view->Sync();
    view->UnlockLooper();
    benchmark::DoNotOptimize(image.Bits());
    state.counters["ns/stroke"] = benchmark::Counter(
        double(strokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ViewStrokeLine)->Arg(1)->Arg(10);

void PainterStrokeLine(benchmark::State& state)
{
    const auto& points = ShortStepPoints();
    std::vector<uint32> pixels(size_t(501) * 504, 0xffd8d8d8);
    platform::Painter painter;
    painter.SetTarget(
        platform::PixelBuffer { reinterpret_cast<uint8*>(pixels.data()), 501, 504, 501 * 4 });
    painter.SetAntialiasing(true);
    painter.SetHighColor(make_color(255, 0, 0));
    painter.SetPenSize(float(state.range(0)));
    size_t i = 1;
    int64 strokes = 0;
    for (auto _ : state) {
        painter.StrokeLine(points[i - 1], points[i]);
        if (++i == points.size())
            i = 1;
        strokes++;
    }
    painter.Flush();
    benchmark::DoNotOptimize(pixels.data());
    state.counters["ns/stroke"] = benchmark::Counter(
        double(strokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PainterStrokeLine)->Arg(1)->Arg(10);

} // namespace

namespace {

// Filling the image one pixel at a time with SetBits, as the main window
// clears it: 501 x 504 calls a round.
void SetBitsPixelByPixel(benchmark::State& state)
{
    BBitmap image(BRect(0, 0, 500, 503), B_RGB32, true, true);
    image.AddChild(new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE, 0));
    const uint8 grey[4] = { 216, 216, 216, 255 };
    for (auto _ : state) {
        for (int32 offset = 0; offset < image.BitsLength(); offset += 4)
            image.SetBits(grey, 4, offset, B_RGB32);
    }
    benchmark::DoNotOptimize(image.Bits());
    state.counters["ns/pixel"] = benchmark::Counter(double(state.iterations()) * 501 * 504,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SetBitsPixelByPixel)->Unit(benchmark::kMillisecond);

} // namespace

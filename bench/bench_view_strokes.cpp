// The drawing thread's call: BView::StrokeLine on the view attached to the
// 501 x 504 offscreen image, antialiased, through the whole public path
// (kill point, lock check, painter), beside the bare painter doing the same
// strokes: the difference is what the view adds. Also the main window's
// clear, which fills the image one pixel at a time with SetBits.
#include "interface/painter/Painter.h"

#include <Bitmap.h>
#include <View.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Successive points in steps of 0.01 of the default curve (ring 250, gear
// 200, hole 100), of a circle in steps of 0.75 pixels, and of the longest
// curve (ring 250, gear 249, hole 100: steps of about a pixel, its first
// million points).
enum Steps { kDefaultCurve, kCircle, kLongestCurve };

std::vector<BPoint> Points(Steps steps)
{
    std::vector<BPoint> result;
    if (steps == kLongestCurve) {
        double t = 0;
        for (int i = 0; i < 1000000; i++, t += 0.01) {
            double x = 1.0 * std::cos(t) + 100.0 * std::cos(250 * t / 249) + 350;
            double y = 1.0 * std::sin(t) - 100.0 * std::sin(250 * t / 249) + 250;
            result.push_back(BPoint(float(x - 100), float(y)));
        }
        return result;
    }
    for (double t = 0; t <= 500; t += 0.01) {
        if (steps == kCircle) {
            result.push_back(BPoint(float(250 + 75 * std::cos(t)), float(252 + 75 * std::sin(t))));
        } else {
            double x = 50 * std::cos(t) + 100 * std::cos(1.25 * t) + 350;
            double y = 50 * std::sin(t) - 100 * std::sin(1.25 * t) + 250;
            result.push_back(BPoint(float(x - 100), float(y)));
        }
    }
    return result;
}

void ViewStrokeLine(benchmark::State& state)
{
    static const std::vector<BPoint> sets[]
        = { Points(kDefaultCurve), Points(kCircle), Points(kLongestCurve) };
    const std::vector<BPoint>& points = sets[state.range(1)];
    BBitmap image(BRect(0, 0, 500, 503), B_RGB32, true, true);
    BView* view = new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE,
        B_FULL_UPDATE_ON_RESIZE | B_PULSE_NEEDED | B_SUBPIXEL_PRECISE);
    image.AddChild(view);
    if (!view->LockLooper()) {
        state.SkipWithError("cannot lock the image");
        return;
    }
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
    state.counters["ns/stroke"] = benchmark::Counter(
        double(strokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: pen size, and the points: 0 the default curve's, 1 0.75-pixel
// steps, 2 the longest curve's.
BENCHMARK(ViewStrokeLine)
    ->Args({ 1, 1 })
    ->Args({ 10, 1 })
    ->Args({ 1, 0 })
    ->Args({ 10, 0 })
    ->Args({ 1, 2 })
    ->Args({ 10, 2 });

// The same strokes straight into the painter, with no view in between.
void PainterStrokeLine(benchmark::State& state)
{
    static const std::vector<BPoint> sets[]
        = { Points(kDefaultCurve), Points(kCircle), Points(kLongestCurve) };
    const std::vector<BPoint>& points = sets[state.range(1)];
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
BENCHMARK(PainterStrokeLine)->Args({ 1, 1 })->Args({ 10, 1 })->Args({ 1, 2 })->Args({ 10, 2 });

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

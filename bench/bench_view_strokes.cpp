// The drawing thread's call: BView::StrokeLine on the view attached to the
// 501 x 504 offscreen image, antialiased, through the whole public path
// (kill point, lock check, painter).
#include <Bitmap.h>
#include <View.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Successive points of the default curve (ring 250, gear 200, hole 100) in
// steps of 0.01, and of a circle in steps of 0.75 pixels.
std::vector<BPoint> Points(bool shortSteps)
{
    std::vector<BPoint> result;
    for (double t = 0; t <= 500; t += 0.01) {
        if (shortSteps) {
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
    static const std::vector<BPoint> curve = Points(false), circle = Points(true);
    const std::vector<BPoint>& points = state.range(1) ? circle : curve;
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
    state.counters["ns/stroke"] = benchmark::Counter(double(strokes),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: pen size, and 1 for 0.75-pixel steps (0 for the curve's own).
BENCHMARK(ViewStrokeLine)->Args({ 1, 1 })->Args({ 10, 1 })->Args({ 1, 0 })->Args({ 10, 0 });

} // namespace

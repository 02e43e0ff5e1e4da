// Times the drawing thread's body on the headless display: the default
// drawing and the longest one (R 250, r 249, p 100, fixed angle off:
// 8,964,001 points) at pen 1 and 10, each beside a loop that only computes
// the same points, and prints the times and their ratios.
//
// DrawImage runs in this thread exactly as the "Drawer" thread would: it
// reads the fields under the window's lock, draws into the offscreen image
// under the image's lock, shows the image on the canvas and posts its
// completion to the window.
#include "clsApp.h"
#include "clsMainWindow.h"

#include <Application.h>
#include <CheckBox.h>
#include <Slider.h>
#include <TextControl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

// main.cpp, which defines it for the executable, is not part of this program.
int AppReturnValue = 0;

namespace {

struct Case {
    const char* name;
    const char* main;
    const char* inner;
    const char* hole;
    bool fixedAngle;
    int pen;
    int runs;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

clsMainWindow* MainWindow()
{
    for (int attempt = 0; attempt < 1000; attempt++) {
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* window = dynamic_cast<clsMainWindow*>(be_app->WindowAt(i)))
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

void SetUp(clsMainWindow* window, const Case& c)
{
    window->Lock();
    window->main_rad->SetText(c.main);
    window->int_rad->SetText(c.inner);
    window->hole_pos->SetText(c.hole);
    window->angle->SetValue(c.fixedAngle ? B_CONTROL_ON : B_CONTROL_OFF);
    window->trdg->SetValue(B_CONTROL_OFF);
    window->pen_width->SetValue(c.pen);
    window->Unlock();
}

// The same points as the drawing, with nothing done to them but a sum that
// keeps the compiler from dropping the loop.
double PointsOnly(int R, int r, int p, bool fixedAngle, double* sink)
{
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    clsMainWindow::TraceCurve(R, 0, r, p, clsMainWindow::GCD(R, r), false, fixedAngle,
        [&sum](BPoint, BPoint to) { sum += to.x + to.y; });
    *sink += sum;
    return Seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main()
{
    setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
    // The window writes every message it handles to standard output; keep
    // the figures apart from that trace.
    FILE* results = fdopen(dup(STDOUT_FILENO), "w");
    if (results == nullptr || freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    new clsApp();
    std::thread loop([] { be_app->Run(); });
    clsMainWindow* window = MainWindow();
    if (window == nullptr) {
        fprintf(stderr, "no main window\n");
        return 1;
    }

    const Case cases[] = {
        { "default (50,001 points), pen 1", "250", "200", "100", true, 1, 21 },
        { "longest (8,964,001 points), pen 1", "250", "249", "100", false, 1, 3 },
        { "longest (8,964,001 points), pen 10", "250", "249", "100", false, 10, 3 },
    };
    double sink = 0;
    fprintf(results, "%-38s %12s %12s %8s\n", "drawing", "DrawImage s", "points s", "ratio");
    for (const Case& c : cases) {
        SetUp(window, c);
        double best = 1e9;
        double bestPoints = 1e9;
        for (int run = 0; run < c.runs; run++) {
            const auto start = std::chrono::steady_clock::now();
            clsMainWindow::DrawImage(window);
            best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
            bestPoints = std::min(bestPoints,
                PointsOnly(atoi(c.main), atoi(c.inner), atoi(c.hole), c.fixedAngle, &sink));
        }
        fprintf(
            results, "%-38s %12.4f %12.4f %8.2f\n", c.name, best, bestPoints, best / bestPoints);
        fflush(results);
    }
    fprintf(stderr, "(checksum %g)\n", sink);

    be_app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    delete be_app;
    return 0;
}

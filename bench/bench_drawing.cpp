// Times drawings through the running program on the headless display, from
// the "Draw!" button's message to the window's handling of the completion
// message, as a user's click would start them: the default drawing and the
// longest one (R 250, r 249, p 100, fixed angle off: 8,964,001 points) at
// pen 1 and 10. Each round times, one after the other:
//   A  the drawing, by the program's own "Drawer" thread;
//   B  an independent loop that only computes the same points (written out
//      here, not the program's code), compiled with the same flags;
//   C  the same curve drawn as before the drawing was spread over cores:
//      one StrokeLine a point into the image, on this thread.
// and prints the medians of A, B and C, and of the ratios A/B and A/C taken
// round by round, with their smallest and largest. It waits for the
// window's start-up messages (its 'red') before the first drawing, and
// prints the load average, how long Stop takes during the longest drawing
// and the process's peak memory.
//
// Run it as it is for every core the process may use, or under
// taskset -c 0,1 or taskset -c 0 for two cores or one.
#include "clsApp.h"
#include "clsMainWindow.h"

#include <Application.h>
#include <CheckBox.h>
#include <Messenger.h>
#include <Slider.h>
#include <TextControl.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// main.cpp, which defines it for the executable, is not part of this program.
int AppReturnValue = 0;

namespace {

struct Case {
    const char* name;
    int R, r, p;
    bool fixedAngle;
    int pen;
    int rounds;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

clsMainWindow* MainWindow()
{
    for (int attempt = 0; attempt < 1000; attempt++) {
        if (be_app != nullptr) {
            for (int32 i = 0; i < be_app->CountWindows(); i++) {
                if (auto* window = dynamic_cast<clsMainWindow*>(be_app->WindowAt(i)))
                    return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// The window has handled its start-up 'red' once the pen is red: before it
// the pen is the image's grey, and a drawing would be grey on grey.
bool WaitForStartUp(clsMainWindow* window)
{
    for (int attempt = 0; attempt < 2000; attempt++) {
        bool red = false;
        if (window->Lock()) {
            red = window->Colour.red == 255 && window->Colour.green == 0;
            window->Unlock();
        }
        if (red)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void SetUp(clsMainWindow* window, const Case& c)
{
    char text[16];
    window->Lock();
    snprintf(text, sizeof text, "%d", c.R);
    window->main_rad->SetText(text);
    snprintf(text, sizeof text, "%d", c.r);
    window->int_rad->SetText(text);
    snprintf(text, sizeof text, "%d", c.p);
    window->hole_pos->SetText(text);
    window->angle->SetValue(c.fixedAngle ? B_CONTROL_ON : B_CONTROL_OFF);
    window->trdg->SetValue(B_CONTROL_OFF);
    window->pen_width->SetValue(c.pen);
    window->Unlock();
}

// A: "Draw!" as the button sends it, until the completion is handled.
double Drawing(clsMainWindow* window)
{
    const auto start = std::chrono::steady_clock::now();
    // Sent, not posted: once the reply is there, the window has started
    // the drawing thread, and threadID goes back to 0 with the completion.
    BMessage draw(DRAW_BUTTON);
    BMessage reply;
    BMessenger(window).SendMessage(&draw, &reply);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        window->Lock();
        const bool done = window->threadID == 0;
        window->Unlock();
        if (done)
            break;
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

// B: the points alone, by the formulas of the curve, with a sum that keeps
// the compiler from dropping the loop.
double PointsOnly(const Case& c, double* sink)
{
    const auto start = std::chrono::steady_clock::now();
    int a = c.R, b = c.r;
    while (b != 0) {
        const int rest = a % b;
        a = b;
        b = rest;
    }
    const int end = c.fixedAngle ? 500 : 360 * c.r / a;
    const double ring = double(c.R - c.r), hole = double(c.p);
    double sum = 0;
    for (double t = 0; t <= end; t += 0.01) {
        const double turn = c.R * t / c.r;
        const double x = ring * std::cos(t) + hole * std::cos(turn) + 350.0;
        const double y = ring * std::sin(t) - hole * std::sin(turn) + 250.0;
        sum += float(x - 100.0) + float(y);
    }
    *sink += sum;
    return Seconds(std::chrono::steady_clock::now() - start);
}

// C: one StrokeLine a point into the image, as the drawing thread did before.
double OneCallAPoint(clsMainWindow* window, const Case& c)
{
    const auto start = std::chrono::steady_clock::now();
    BView* view = window->im_bit;
    if (view->LockLooper()) {
        view->SetHighColor(255, 0, 0);
        view->SetPenSize(float(c.pen));
        TraceCurve(c.R, 0, c.r, c.p, clsMainWindow::GCD(c.R, c.r), false, c.fixedAngle,
            [view](BPoint from, BPoint to) { view->StrokeLine(from, to); });
        view->Sync();
        view->UnlockLooper();
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRatio(FILE* out, const char* label, const std::vector<double>& ratios)
{
    fprintf(out, "  %-5s median %5.2f  (%.2f to %.2f)", label, Median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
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
    std::thread loop([] {
        new clsApp();
        be_app->Run();
    });
    clsMainWindow* window = MainWindow();
    if (window == nullptr || !WaitForStartUp(window)) {
        fprintf(stderr, "no main window, or it never handled its start-up messages\n");
        return 1;
    }

    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    double load[3] = {};
    getloadavg(load, 3);
    fprintf(results, "%d cores in the affinity mask; load average %.1f %.1f %.1f\n",
        CPU_COUNT(&cores), load[0], load[1], load[2]);
    fprintf(results,
        "seconds, medians of paired rounds: A drawing, B points alone, C one call a "
        "point\n");

    const Case cases[] = {
        { "default (50,001 points), pen 1", 250, 200, 100, true, 1, 21 },
        { "longest (8,964,001 points), pen 1", 250, 249, 100, false, 1, 7 },
        { "longest (8,964,001 points), pen 10", 250, 249, 100, false, 10, 7 },
    };
    double sink = 0;
    for (const Case& c : cases) {
        SetUp(window, c);
        std::vector<double> a, b, cs, ab, ac;
        for (int round = 0; round < c.rounds; round++) {
            a.push_back(Drawing(window));
            b.push_back(PointsOnly(c, &sink));
            cs.push_back(OneCallAPoint(window, c));
            ab.push_back(a.back() / b.back());
            ac.push_back(a.back() / cs.back());
        }
        fprintf(
            results, "%-36s A %.4f  B %.4f  C %.4f\n", c.name, Median(a), Median(b), Median(cs));
        PrintRatio(results, "A/B", ab);
        PrintRatio(results, "A/C", ac);
        fprintf(results, "\n");
        fflush(results);
    }
    // Stop 10 ms into the longest drawing at pen 10: the window's handling
    // of it, which waits until the drawing thread has ended.
    const Case stopped = cases[2];
    SetUp(window, stopped);
    std::vector<double> stops;
    for (int round = 0; round < 7; round++) {
        BMessage draw(DRAW_BUTTON), stop(STOP_DRAWING), reply;
        BMessenger(window).SendMessage(&draw, &reply);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = std::chrono::steady_clock::now();
        BMessenger(window).SendMessage(&stop, &reply);
        stops.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    fprintf(results, "Stop 10 ms into the longest drawing, pen 10: median %.1f ms (%.1f to %.1f)\n",
        Median(stops) * 1000, *std::min_element(stops.begin(), stops.end()) * 1000,
        *std::max_element(stops.begin(), stops.end()) * 1000);

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    getloadavg(load, 3);
    fprintf(results, "peak memory %.1f MB; load average at the end %.1f\n",
        double(usage.ru_maxrss) / 1024, load[0]);
    fprintf(stderr, "(checksum %g)\n", sink);

    be_app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    delete be_app;
    return 0;
}

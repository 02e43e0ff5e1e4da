// Start-up against the size of the home folder: the real program on a
// private Xvfb, from its start until its main window is mapped, with an
// empty $HOME and with one holding 20,000 files, in turns within one run,
// and the ratio of the medians (goal: 1.3 at most). Then how long the save
// panel takes, once shown, to list those 20,000 files (goal: 50 ms), on the
// in-memory display in this process.
//
// The save panel lists the home folder; it must do so when it is shown,
// not while the main window is being built.
#include "Headless.h"
#include "ProgramStartUp.h"
#include "Xvfb.h"

#include <Entry.h>
#include <FilePanel.h>
#include <StringView.h>
#include <Window.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A benchmark whose window does not settle would time nothing: it stops.
void Require(bool settled)
{
    if (!settled) {
        std::fprintf(stderr, "the benchmark's window did not settle in time\n");
        std::abort();
    }
}

using bench::Median;
using bench::Milliseconds;
namespace fs = std::filesystem;

constexpr int kFiles = 20000;
constexpr int kRuns = 9;
const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

// Milliseconds from the program's start, with that home on that display,
// until its main window is mapped.
double StartUp(Display* display, const std::string& displayName, const std::string& home)
{
    return bench::StartUp(display, kProgram,
        bench::Environment({ "HOME=", "DISPLAY=", "WHIRLIGRAM_DISPLAY=" },
            { "HOME=" + home, "DISPLAY=" + displayName }));
}

// Milliseconds from Show until the panel lists the folder.
double PanelListing(const std::string& folder)
{
    test::StartHeadlessApp("application/x-vnd.whirligram-bench-startup");
    entry_ref start(folder, ".");
    BFilePanel panel(B_SAVE_PANEL, nullptr, &start);
    BWindow* window = panel.Window();
    std::vector<double> times;
    for (int run = 0; run < 5; run++) {
        const auto begin = std::chrono::steady_clock::now();
        panel.Show();
        Require(test::WaitForIdle(window));
        times.push_back(Milliseconds(std::chrono::steady_clock::now() - begin));
        std::string count;
        if (window->Lock()) {
            if (auto* view = dynamic_cast<BStringView*>(window->FindView("CountVw")))
                count = view->Text();
            window->Unlock();
        }
        if (count != std::to_string(kFiles) + " items") {
            std::fprintf(stderr, "the panel says \"%s\"\n", count.c_str());
            return -1;
        }
        panel.Hide();
        Require(test::WaitForIdle(window));
    }
    return Median(times);
}

} // namespace

int main()
{
    char pattern[] = "/tmp/whirligram-bench-startup-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string scratch = pattern;
    const std::string empty = scratch + "/empty", full = scratch + "/full";
    fs::create_directories(empty);
    fs::create_directories(full);
    for (int i = 0; i < kFiles; i++) {
        char name[64];
        std::snprintf(name, sizeof name, "/curve-%05d.png", i);
        const int fd = open((full + name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            close(fd);
    }

    int status = 0;
    {
        test::XvfbServer server;
        Display* display
            = server.IsRunning() ? XOpenDisplay(server.DisplayName().c_str()) : nullptr;
        if (display == nullptr) {
            std::fprintf(stderr, "no X server: %s\n", server.Error().c_str());
            status = 1;
        } else {
            XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
            // One start of each first, for the caches of the file system and fonts.
            StartUp(display, server.DisplayName(), empty);
            StartUp(display, server.DisplayName(), full);
            std::vector<double> emptyTimes, fullTimes;
            for (int run = 0; run < kRuns; run++) {
                emptyTimes.push_back(StartUp(display, server.DisplayName(), empty));
                fullTimes.push_back(StartUp(display, server.DisplayName(), full));
            }
            XCloseDisplay(display);
            const double emptyMedian = Median(emptyTimes), fullMedian = Median(fullTimes);
            if (emptyMedian <= 0 || fullMedian <= 0
                || *std::min_element(emptyTimes.begin(), emptyTimes.end()) < 0
                || *std::min_element(fullTimes.begin(), fullTimes.end()) < 0) {
                std::fprintf(stderr, "the program's window did not map\n");
                status = 1;
            } else {
                std::printf("start-up until the main window maps (median of %d):\n", kRuns);
                std::printf("  empty $HOME           %7.1f ms\n", emptyMedian);
                std::printf("  $HOME with %d files %7.1f ms\n", kFiles, fullMedian);
                std::printf("  ratio                 %7.2f (goal: 1.30 at most)\n",
                    fullMedian / emptyMedian);
            }
        }
    }
    const double listing = PanelListing(full);
    if (listing < 0)
        status = 1;
    else
        std::printf(
            "the save panel lists %d files in %.1f ms once shown (goal: 50 ms)\n", kFiles, listing);
    fs::remove_all(scratch);
    return status;
}

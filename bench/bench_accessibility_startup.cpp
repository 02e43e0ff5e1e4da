// What the accessibility bridge costs at start-up: the real program on a
// private Xvfb, from its start until its main window is mapped, in turns
// with no session bus at all, and with a session bus whose accessibility
// bus (at-spi2-core's launcher and registry) answers; the medians and the
// median of the pairs' ratios (goal: 1.10 at most). With a program named
// in WHIRLIGRAM_BASELINE (a build without the bridge), that one takes its
// turn with no bus too, for what the bridge costs when it stays off.
#include "ProgramStartUp.h"
#include "Xvfb.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Environment;
using bench::Median;
using bench::Spawn;
namespace fs = std::filesystem;

constexpr int kRuns = 15;
const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

// From the start until the main window is mapped; the program is given a
// moment more (for the bridge's work that follows) before it is ended.
double StartUp(
    Display* display, const std::string& program, const std::vector<std::string>& environment)
{
    return bench::StartUp(display, program, environment, 150);
}

// A session bus of its own, with the accessibility bus launched on it.
struct SessionBus {
    pid_t daemon = -1;
    pid_t launcher = -1;
    std::string address;

    bool Start(const std::string& display)
    {
        // dbus-daemon prints its address and forks no further.
        FILE* output = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (output == nullptr)
            return false;
        char line[512] = {};
        char pid[64] = {};
        const bool read = fgets(line, sizeof line, output) != nullptr
            && fgets(pid, sizeof pid, output) != nullptr;
        pclose(output);
        if (!read)
            return false;
        address = line;
        address.erase(address.find_last_not_of('\n') + 1);
        daemon = pid_t(std::atoi(pid));
        const char* candidates[]
            = { "/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher" };
        for (const char* candidate : candidates) {
            if (access(candidate, X_OK) == 0) {
                launcher = Spawn(candidate, { "--launch-immediately" },
                    Environment({ "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=" },
                        { "DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address }));
                break;
            }
        }
        if (launcher <= 0)
            return false;
        // Until the accessibility bus answers.
        const std::string ask = "DBUS_SESSION_BUS_ADDRESS='" + address
            + "' dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
              "org.a11y.Bus.GetAddress >/dev/null 2>&1";
        for (int i = 0; i < 100; i++) {
            if (std::system(ask.c_str()) == 0)
                return true;
            usleep(50000);
        }
        return false;
    }

    ~SessionBus()
    {
        for (pid_t pid : { launcher, daemon }) {
            if (pid > 0)
                kill(pid, SIGTERM);
        }
        if (launcher > 0)
            waitpid(launcher, nullptr, 0);
    }
};

} // namespace

int main()
{
    char pattern[] = "/tmp/whirligram-bench-accessibility-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string home = pattern;
    const char* baseline = std::getenv("WHIRLIGRAM_BASELINE");

    int status = 0;
    {
        test::XvfbServer server;
        Display* display
            = server.IsRunning() ? XOpenDisplay(server.DisplayName().c_str()) : nullptr;
        SessionBus bus;
        if (display == nullptr) {
            std::fprintf(stderr, "no X server: %s\n", server.Error().c_str());
            status = 1;
        } else if (!bus.Start(server.DisplayName())) {
            std::fprintf(stderr, "no accessibility bus (dbus-daemon, at-spi2-core)\n");
            status = 1;
        } else {
            XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
            const std::vector<std::string> dropped = { "HOME=", "DISPLAY=", "WHIRLIGRAM_",
                "DBUS_SESSION_BUS_ADDRESS=", "AT_SPI_BUS_ADDRESS=" };
            const std::vector<std::string> common
                = { "HOME=" + home, "DISPLAY=" + server.DisplayName() };
            const std::vector<std::string> alone = Environment(dropped, common);
            std::vector<std::string> withBus = common;
            withBus.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address);
            withBus = Environment(dropped, withBus);

            StartUp(display, kProgram, alone);
            StartUp(display, kProgram, withBus);
            std::vector<double> aloneTimes, busTimes, baselineTimes, busRatios, offRatios;
            for (int run = 0; run < kRuns; run++) {
                const double off = StartUp(display, kProgram, alone);
                const double on = StartUp(display, kProgram, withBus);
                aloneTimes.push_back(off);
                busTimes.push_back(on);
                busRatios.push_back(on / off);
                if (baseline != nullptr) {
                    const double before = StartUp(display, baseline, alone);
                    baselineTimes.push_back(before);
                    offRatios.push_back(off / before);
                }
            }
            XCloseDisplay(display);
            const bool failed = *std::min_element(aloneTimes.begin(), aloneTimes.end()) < 0
                || *std::min_element(busTimes.begin(), busTimes.end()) < 0
                || (!baselineTimes.empty()
                    && *std::min_element(baselineTimes.begin(), baselineTimes.end()) < 0);
            if (failed) {
                std::fprintf(stderr, "the program's window did not map\n");
                status = 1;
            } else {
                std::printf("start-up until the main window maps (median of %d pairs):\n", kRuns);
                std::printf("  no session bus          %7.1f ms\n", Median(aloneTimes));
                std::printf("  accessibility bus       %7.1f ms\n", Median(busTimes));
                std::printf(
                    "  ratio (pairs' median)   %7.3f (goal: 1.10 at most)\n", Median(busRatios));
                if (!baselineTimes.empty()) {
                    std::printf("  baseline, no bus        %7.1f ms\n", Median(baselineTimes));
                    std::printf(
                        "  no bus / baseline       %7.3f (goal: 1.00)\n", Median(offRatios));
                }
            }
        }
    }
    fs::remove_all(home);
    return status;
}

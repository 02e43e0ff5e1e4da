// The real program on a 192-dpi screen: the X server's resources say
// Xft.dpi 192, as desktops set them, and the program draws itself at twice
// its size, takes clicks at twice its coordinates and still saves the
// image at its own 501 x 504 pixels.
#include "clsMainWindow.h"
#include "FocusMark.h"
#include "Wait.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

// Polls at the pace of the X tools the conditions start.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 50);
}

class ScaledProgramOnX11 : public ::testing::Test {
protected:
    static test::XvfbServer::Options Screen()
    {
        test::XvfbServer::Options options;
        options.width = 2560;
        options.height = 1600;
        return options;
    }

    void SetUp() override
    {
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        // The server keeps its resources between clients (it does not reset).
        int status = -1;
        Run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "
            "\"$(printf 'Xft.antialias:\\t1\\nXft.dpi:\\t192\\n')\"",
            &status);
        ASSERT_EQ(status, 0) << "xprop could not set the resources";
        char pattern[] = "/tmp/whirligram-e2e-hidpi-XXXXXX";
        fHome = mkdtemp(pattern);
        fPid = test::StartProgramInHome(kProgram, fServer.DisplayName(), fHome);
        ASSERT_GT(fPid, 0) << "the program could not be started";
        std::string window;
        ASSERT_TRUE(WaitUntil([&] {
            window = Run("xdotool search --onlyvisible --name '^Whirligram v1.2$'");
            return !window.empty();
        })) << "the main window does not show";
        const test::WindowGeometry geometry
            = test::GeometryOfWindow(fServer.DisplayName(), window.substr(0, window.find('\n')));
        fLeft = geometry.x;
        fTop = geometry.y;
        fWidth = geometry.width;
        fHeight = geometry.height;
    }

    void TearDown() override { test::EndProgramInHome(fPid, fHome); }

    std::string Run(const std::string& command, int* status = nullptr)
    {
        return test::RunWithDisplay(fServer.DisplayName(), command, status);
    }
    // Clicks at a screen pixel of the window's content.
    void ClickAtPixel(int x, int y)
    {
        Run("xdotool mousemove " + std::to_string(fLeft + x) + " " + std::to_string(fTop + y)
            + " click 1");
    }

    // The screen as RGB, from the server.
    struct Shot {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    };
    Shot Take()
    {
        Shot shot;
        int status = -1;
        const std::string ppm = Run("import -window root -depth 8 ppm:-", &status);
        std::istringstream in(ppm);
        std::string magic;
        int maxValue = 0;
        in >> magic >> shot.width >> shot.height >> maxValue;
        in.get();
        if (status != 0 || magic != "P6" || maxValue != 255)
            return Shot();
        shot.rgb.resize(size_t(shot.width) * shot.height * 3);
        in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
        return in ? shot : Shot();
    }
    // Whether the canvas pixels that show the image's pixel (x, y) are red
    // (within a pixel, for the pen's soft edge).
    bool RedAtImagePixel(const Shot& shot, int x, int y)
    {
        const int centreX = fLeft + 2 * (101 + x) + 1, centreY = fTop + 2 * (25 + y) + 1;
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                const unsigned char* p = shot.At(centreX + dx, centreY + dy);
                if (p[0] > 150 && p[1] < 140 && p[2] < 140)
                    return true;
            }
        }
        return false;
    }

    test::XvfbServer fServer { Screen() };
    std::string fHome;
    pid_t fPid = -1;
    int fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
};

} // namespace

TEST_F(ScaledProgramOnX11, DrawsAtTwiceItsSizeAndSavesTheImageAtItsOwn)
{
    // The 601 x 531 window at (100, 100), twice as big on the screen.
    EXPECT_EQ(fWidth, 1202);
    EXPECT_EQ(fHeight, 1062);
    EXPECT_EQ(fLeft, 200);
    EXPECT_EQ(fTop, 200);
    ASSERT_TRUE(WaitUntil([&] {
        const Shot s = Take();
        return s.width > 0 && s.At(fLeft + 2 * 351, fTop + 2 * 275)[0] == 216;
    })) << "the canvas does not show";

    // "Draw!" (at 50, 340 in the window) pressed at twice its place; the
    // curve shows where its image pixels are, twice as far out.
    ClickAtPixel(2 * 50, 2 * 340);
    std::vector<BPoint> points;
    TraceCurve(250, 0, 200, 100, clsMainWindow::GCD(250, 200), false, true,
        [&points](BPoint, BPoint to) { points.push_back(to); });
    int misses = 0;
    Shot shot;
    EXPECT_TRUE(WaitUntil([&] {
        shot = Take();
        if (shot.width == 0)
            return false;
        misses = 0;
        for (size_t i = 0; i < points.size(); i += 997) {
            if (!RedAtImagePixel(shot, int(points[i].x + 0.5f), int(points[i].y + 0.5f)))
                misses++;
        }
        return misses == 0;
    })) << misses
        << " points of the curve are not red at twice their place";

    // Save As (Ctrl+S over the window), a name typed into the panel under the
    // pointer, Enter: the file has the image's own pixels.
    ClickAtPixel(2 * 50, 2 * 480);
    Run("xdotool key --delay 50 ctrl+s");
    ASSERT_TRUE(WaitUntil([&] {
        return !Run("xdotool search --onlyvisible --name '^Save Image$'").empty();
    })) << "the panel does not show";
    std::string panel = Run("xdotool search --onlyvisible --name '^Save Image$'");
    panel = panel.substr(0, panel.find('\n'));
    Run("xdotool mousemove --window " + panel + " 300 100");
    Run("xdotool key --delay 30 ctrl+a");
    Run("xdotool type --delay 30 curve.png");
    Run("xdotool key Return");
    const std::string path = fHome + "/curve.png";
    std::string identified;
    EXPECT_TRUE(test::WaitForImageFile(path, "PNG 501 x 504", &identified))
        << "identify says: " << identified;
}

TEST_F(ScaledProgramOnX11, TheFocusMarkIsAFrameOfTwicePixels)
{
    // From the empty left column, Tab goes through the fields, buttons and
    // check boxes to "Red", then through the colours to the slider.
    ClickAtPixel(2 * 50, 2 * 480);
    Run("xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab");
    struct Case {
        const char* control;
        int tabs; // from the one before
        int minHeight; // at scale 1
    };
    for (const Case& c : { Case { "Red", 0, 14 }, Case { "the slider", 6, 40 } }) {
        SCOPED_TRACE(c.control);
        for (int i = 0; i < c.tabs; i++)
            Run("xdotool key Tab");
        test::FocusMark mark;
        EXPECT_TRUE(WaitUntil([&] {
            mark
                = test::FindFocusMark(test::ParsePpm(Run("import -window root -depth 8 ppm:-")), 2);
            return mark.closed && mark.Height() >= 2 * c.minHeight;
        })) << "blue box "
            << mark.Width() << " x " << mark.Height() << (mark.closed ? "" : ", open");
    }
}

// A scale asked for by the resources that would make the window larger
// than the screen, or than what a panel leaves of it (_NET_WORKAREA): the
// program takes the largest quarter step at which the window and a frame
// round it fit, and keeps the window inside that area.
TEST(ScaledProgramOnASmallScreen, TheWindowFitsTheWorkArea)
{
    struct Case {
        int screenWidth, screenHeight;
        int dpi;
        const char* workArea; // x, y, width, height, or null for none
        int left, top, right, bottom; // the area the window must lie in
        int width, height; // the window at the scale taken
    };
    const Case cases[] = {
        // Scale 4 asked: 1.75 is the largest at which 563 units fit 1024.
        { 1280, 1024, 384, nullptr, 0, 0, 1280, 1024, 1052, 929 },
        // Scale 2 fits the screen, but not above a 100-pixel panel.
        { 1920, 1200, 192, "0,0,1920,1100", 0, 0, 1920, 1100, 1052, 929 },
        // Scale 2 fits a 1200-pixel screen: the window is moved up instead.
        { 1920, 1200, 192, nullptr, 0, 0, 1920, 1200, 1202, 1062 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight) + " at "
            + std::to_string(c.dpi) + " dpi");
        test::XvfbServer::Options options;
        options.width = c.screenWidth;
        options.height = c.screenHeight;
        test::XvfbServer server(options);
        ASSERT_TRUE(server.IsRunning()) << server.Error();
        auto run = [&](const std::string& command, int* status = nullptr) {
            return test::RunWithDisplay(server.DisplayName(), command, status);
        };
        int status = -1;
        run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER \"$(printf 'Xft.dpi:\\t"
                + std::to_string(c.dpi) + "\\n')\"",
            &status);
        ASSERT_EQ(status, 0) << "xprop could not set the resources";
        if (c.workArea != nullptr) {
            run(std::string("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA ") + c.workArea,
                &status);
            ASSERT_EQ(status, 0) << "xprop could not set the work area";
        }
        char pattern[] = "/tmp/whirligram-e2e-small-XXXXXX";
        const std::string home = mkdtemp(pattern);
        const pid_t pid = test::StartProgramInHome(kProgram, server.DisplayName(), home);
        std::string window;
        EXPECT_TRUE(WaitUntil([&] {
            window = run("xdotool search --onlyvisible --name '^Whirligram v1.2$'");
            return !window.empty();
        })) << "the main window does not show";
        const test::WindowGeometry geometry
            = test::GeometryOfWindow(server.DisplayName(), window.substr(0, window.find('\n')));
        test::EndProgramInHome(pid, home);

        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
        EXPECT_GE(geometry.x, c.left);
        EXPECT_GE(geometry.y, c.top);
        EXPECT_LE(geometry.x + geometry.width, c.right);
        EXPECT_LE(geometry.y + geometry.height, c.bottom);
    }
}

// The real program under a private X server, driven like a user with
// xdotool and checked by screenshots.
#include "clsMainWindow.h"
#include "Scratch.h"
#include "Wait.h"
#include "Xvfb.h"

#include "CloseRequest.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Valid() const { return width > 0 && height > 0; }
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Parses the binary PPM that ImageMagick writes for "ppm:-".
Screenshot TakeScreenshot(const std::string& display)
{
    Screenshot shot;
    int status = -1;
    const std::string ppm
        = test::RunWithDisplay(display, "import -window root -depth 8 ppm:-", &status);
    if (status != 0)
        return shot;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255)
        return Screenshot();
    shot.rgb.resize(size_t(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    if (!in)
        return Screenshot();
    return shot;
}

// Polls at the pace of the X tools the conditions start.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 50);
}

bool IsPenRed(const unsigned char* pixel)
{
    return pixel[0] > 150 && pixel[1] < 140 && pixel[2] < 140;
}

// Whether a red pixel lies within one pixel of (x, y).
bool RedNear(const Screenshot& shot, int x, int y)
{
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if (IsPenRed(shot.At(x + dx, y + dy)))
                return true;
        }
    }
    return false;
}

class Program {
public:
    // Starts the program with the given DISPLAY (unset when empty) and, when
    // addressSpace is not 0, at most that many bytes of address space; its
    // standard output and error go to files.
    explicit Program(const std::string& display, rlim_t addressSpace = 0)
    {
        char pattern[] = "/tmp/whirligram-e2e-XXXXXX";
        fFolder = mkdtemp(pattern);
        fPid = fork();
        if (fPid == 0) {
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WHIRLIGRAM_DISPLAY");
            if (!freopen((fFolder + "/out").c_str(), "w", stdout)
                || !freopen((fFolder + "/err").c_str(), "w", stderr))
                _exit(126);
            const rlimit limit { addressSpace, addressSpace };
            if (addressSpace != 0 && setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
            // Tests here click Stop or close the window into the longest
            // drawing, which lasts for a few clicks on one core only.
            if (!test::KeepToOneCore())
                _exit(126);
            execl(kProgram, kProgram, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program()
    {
        if (fPid > 0 && !fEnded) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        test::RemoveTree(fFolder);
    }

    // The exit status, or -1 if the program did not end in time (or was
    // killed by a signal).
    int WaitForExit(int timeoutMs = 10000)
    {
        const bool ended = WaitFor([&] { return Ended(); }, timeoutMs);
        return ended && WIFEXITED(fStatus) ? WEXITSTATUS(fStatus) : -1;
    }
    // Whether the program has ended, and the signal that ended it (0 for none).
    bool Ended()
    {
        if (!fEnded && waitpid(fPid, &fStatus, WNOHANG) == fPid)
            fEnded = true;
        return fEnded;
    }
    int Signal() const { return fEnded && WIFSIGNALED(fStatus) ? WTERMSIG(fStatus) : 0; }
    pid_t Pid() const { return fPid; }

    std::string ReadFile(const char* name) const
    {
        std::ifstream in(fFolder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t fPid = -1;
    bool fEnded = false;
    int fStatus = 0;
    std::string fFolder;
};

class ProgramOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        fProgram = std::make_unique<Program>(fServer.DisplayName());
        ASSERT_TRUE(WaitFor([&] {
            fWindow = Xdotool("search --name '^Whirligram v1.2$'");
            return !fWindow.empty();
        })) << fProgram->ReadFile("err");
        fWindow = fWindow.substr(0, fWindow.find('\n'));
        const test::WindowGeometry geometry
            = test::GeometryOfWindow(fServer.DisplayName(), fWindow);
        fLeft = geometry.x;
        fTop = geometry.y;
        fWidth = geometry.width;
        fHeight = geometry.height;
    }

    std::string Xdotool(const std::string& arguments)
    {
        return test::RunWithDisplay(fServer.DisplayName(), "xdotool " + arguments);
    }
    // Clicks at a point in the window's content coordinates. (No --sync: it
    // waits for a pointer motion, which never comes when the pointer is
    // there already; the server takes the motion and the click in order.)
    void Click(int x, int y)
    {
        Xdotool(
            "mousemove " + std::to_string(fLeft + x) + " " + std::to_string(fTop + y) + " click 1");
    }
    Screenshot Shot() { return TakeScreenshot(fServer.DisplayName()); }
    // Whether the default red curve shows on the canvas, checked at points of
    // the curve itself.
    bool CurveShows(const Screenshot& shot, int R, int r, int p, int* misses)
    {
        std::vector<BPoint> points;
        TraceCurve(R, 0, r, p, clsMainWindow::GCD(R, r), false, true,
            [&points](BPoint, BPoint to) { points.push_back(to); });
        *misses = 0;
        for (size_t i = 0; i < points.size(); i += 997) {
            const int x = fLeft + 101 + int(points[i].x + 0.5f);
            const int y = fTop + 25 + int(points[i].y + 0.5f);
            if (!RedNear(shot, x, y))
                ++*misses;
        }
        return *misses == 0;
    }

    test::XvfbServer fServer;
    std::unique_ptr<Program> fProgram;
    std::string fWindow;
    int fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
};

TEST_F(ProgramOnX11, DrawsTheRedCurveTakesInputAndQuitsByTheCloseBox)
{
    EXPECT_EQ(fWidth, 601);
    EXPECT_EQ(fHeight, 531);

    // The window is on the screen once its canvas shows its grey.
    ASSERT_TRUE(WaitFor([&] {
        const Screenshot s = Shot();
        if (!s.Valid())
            return false;
        const unsigned char* p = s.At(fLeft + 101 + 250, fTop + 25 + 250);
        return p[0] == 216 && p[1] == 216 && p[2] == 216;
    })) << "the window does not show";

    // "Draw!" draws the default curve in red; the centre stays grey.
    Click(50, 340);
    Screenshot shot;
    int misses = 0;
    EXPECT_TRUE(WaitFor([&] {
        shot = Shot();
        return shot.Valid() && CurveShows(shot, 250, 200, 100, &misses);
    })) << misses
        << " points of the curve are not red";
    ASSERT_TRUE(shot.Valid());
    const unsigned char* centre = shot.At(fLeft + 101 + 250, fTop + 25 + 250);
    EXPECT_EQ(centre[0], 216);
    EXPECT_EQ(centre[1], 216);
    EXPECT_EQ(centre[2], 216);

    // "Third gear" enables the "3rd Gear" field, which then looks different.
    auto fieldPixels = [&](const Screenshot& s) {
        std::vector<unsigned char> pixels;
        for (int y = 257; y < 272; y++) {
            for (int x = 5; x < 97; x++) {
                const unsigned char* p = s.At(fLeft + x, fTop + y);
                pixels.insert(pixels.end(), p, p + 3);
            }
        }
        return pixels;
    };
    const std::vector<unsigned char> disabled = fieldPixels(Shot());
    Click(10, 433);
    EXPECT_TRUE(WaitFor([&] { return fieldPixels(Shot()) != disabled; }))
        << "the 3rd Gear field did not change when the third gear was switched on";
    Click(10, 433);
    EXPECT_TRUE(WaitFor([&] { return fieldPixels(Shot()) == disabled; }))
        << "the 3rd Gear field did not go back when the third gear was switched off";

    // A typed "Hole Position" of 0 draws a circle of radius 50 about the
    // centre (after "Clear").
    Click(94, 303);
    Xdotool("key --delay 20 End BackSpace BackSpace BackSpace BackSpace");
    Xdotool("type --delay 20 0");
    Click(50, 380);
    Click(50, 340);
    EXPECT_TRUE(WaitFor([&] {
        shot = Shot();
        return shot.Valid() && CurveShows(shot, 250, 200, 0, &misses);
    })) << misses
        << " points of the circle are not red";

    ASSERT_TRUE(e2e::SendCloseRequest(fServer.DisplayName(), std::stoul(fWindow)));
    EXPECT_EQ(fProgram->WaitForExit(), 0) << fProgram->ReadFile("err");
    const std::string trace = fProgram->ReadFile("out");
    EXPECT_NE(trace.find("'red'"), std::string::npos) << trace;
    EXPECT_NE(trace.find("'draw'"), std::string::npos) << trace;
}

TEST_F(ProgramOnX11, ClosingDuringTheLongestDrawingEndsCleanly)
{
    ASSERT_TRUE(WaitFor([&] {
        const Screenshot s = Shot();
        return s.Valid() && s.At(fLeft + 101 + 250, fTop + 25 + 250)[0] == 216;
    }));
    // "Int. Radius" 249 with the fixed angle off: about nine million points.
    Click(94, 283);
    Xdotool("key --delay 20 End BackSpace BackSpace BackSpace BackSpace");
    Xdotool("type --delay 20 249");
    Click(10, 413);
    Click(50, 340);
    // The click reaches the window before the close request, which comes
    // after it; the drawing takes about 0.3 s here, so a longer pause would
    // let it end first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(e2e::SendCloseRequest(fServer.DisplayName(), std::stoul(fWindow)));
    EXPECT_EQ(fProgram->WaitForExit(), 0) << fProgram->ReadFile("err");
    const std::string trace = fProgram->ReadFile("out");
    EXPECT_NE(trace.find("'draw'"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("'comp'"), std::string::npos) << "the drawing was not running";
}

// The session's end (SIGTERM, SIGHUP) and Ctrl+C in a terminal end the
// program as a quit does: its windows close and it reports success.
TEST_F(ProgramOnX11, TermHangUpAndInterruptEndItAsAQuitDoes)
{
    for (int signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(strsignal(signal));
        if (signal != SIGTERM) {
            fProgram = std::make_unique<Program>(fServer.DisplayName());
            ASSERT_TRUE(WaitFor([&] {
                return !Xdotool("search --name '^Whirligram v1.2$'").empty();
            })) << fProgram->ReadFile("err");
        }
        ASSERT_EQ(kill(fProgram->Pid(), signal), 0);
        EXPECT_EQ(fProgram->WaitForExit(), 0) << fProgram->ReadFile("err");
        EXPECT_EQ(fProgram->Signal(), 0);
    }
}

// Stop, then Clear at once, as a new user tries it: the canvas, which showed
// a whole curve, goes all grey and nothing of the stopped drawing comes
// back, at pen 1 and at pen 10.
TEST_F(ProgramOnX11, ClearRightAfterStopGreysTheCanvas)
{
    ASSERT_TRUE(WaitFor([&] {
        const Screenshot s = Shot();
        return s.Valid() && s.At(fLeft + 101 + 250, fTop + 25 + 250)[0] == 216;
    }));
    auto typeIntRadius = [&](const char* text) {
        Click(94, 283);
        Xdotool("key --delay 20 End BackSpace BackSpace BackSpace BackSpace");
        Xdotool(std::string("type --delay 20 ") + text);
    };
    auto canvasGrey = [&](int* notGrey) {
        const Screenshot s = Shot();
        if (!s.Valid())
            return false;
        *notGrey = 0;
        for (int y = 0; y < 502; y += 2) {
            for (int x = 0; x < 500; x += 2) {
                const unsigned char* p = s.At(fLeft + 101 + x, fTop + 25 + y);
                *notGrey += p[0] == 216 && p[1] == 216 && p[2] == 216 ? 0 : 1;
            }
        }
        return *notGrey == 0;
    };
    auto redOnCanvas = [&]() {
        const Screenshot s = Shot();
        int red = 0;
        for (int y = 0; s.Valid() && y < 502; y++) {
            for (int x = 0; x < 500; x++)
                red += IsPenRed(s.At(fLeft + 101 + x, fTop + 25 + y)) ? 1 : 0;
        }
        return red;
    };
    std::vector<int> redOfDefault;
    // A click on the slider sets the pen by where it is: at its left end 1,
    // at its right end 10 (clicked down its height, below the colours).
    for (int sliderEnd : { 8, 96 }) {
        SCOPED_TRACE(sliderEnd == 8 ? "pen 1" : "pen 10");
        for (int y = 182; y < 230; y += 8)
            Click(sliderEnd, y);

        // A whole default drawing, for the clear to remove.
        typeIntRadius("200");
        Click(50, 340);
        int misses = 0;
        ASSERT_TRUE(WaitFor([&] {
            const Screenshot s = Shot();
            return s.Valid() && CurveShows(s, 250, 200, 100, &misses);
        })) << misses
            << " points of the curve are not red";
        redOfDefault.push_back(redOnCanvas());

        // The longest drawing, stopped after a moment, and cleared at once.
        typeIntRadius("249");
        Click(10, 413);
        Click(50, 340);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Click(50, 340);
        Click(50, 380);
        int notGrey = -1;
        EXPECT_TRUE(WaitFor([&] { return canvasGrey(&notGrey); }))
            << notGrey << " pixels of the canvas are not grey";
        Click(10, 413); // the fixed angle back on
    }
    ASSERT_EQ(redOfDefault.size(), 2u);
    EXPECT_GT(redOfDefault[1], 3 * redOfDefault[0])
        << "the pen did not become 10 wide: " << redOfDefault[0] << " " << redOfDefault[1];
    const std::string trace = fProgram->ReadFile("out");
    EXPECT_NE(trace.find("'Stdr'"), std::string::npos) << "the drawing was not stopped";
    ASSERT_TRUE(e2e::SendCloseRequest(fServer.DisplayName(), std::stoul(fWindow)));
    EXPECT_EQ(fProgram->WaitForExit(), 0) << fProgram->ReadFile("err");
}

TEST(ProgramWithoutDisplay, SaysSoAndFails)
{
    Program program("");
    const int status = program.WaitForExit();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "did not end";
    EXPECT_NE(program.ReadFile("err").find("isplay"), std::string::npos) << program.ReadFile("err");
}

// Short of memory the program either runs or ends with a message and a
// failing status, as a failed start does; it never dies by a signal (an abort
// and its core dump). The limits span the program's start: below about 16 MB
// its libraries cannot even load, below 64 MB it says the limit is too small,
// and above that it runs.
TEST(ProgramShortOfMemory, RunsOrEndsWithAMessageButNeverBySignal)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space";
#endif
    test::XvfbServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    std::vector<int> megabytes;
    for (int limit = 16; limit <= 80; limit += 2)
        megabytes.push_back(limit);
    // All at once, so the whole range takes as long as one start.
    std::vector<std::unique_ptr<Program>> programs;
    for (int limit : megabytes)
        programs.push_back(std::make_unique<Program>(server.DisplayName(), rlim_t(limit) << 20));
    // Each has had time to start, draw its curve, and fail if it is to;
    // those still going at the end run, so the wait may well time out.
    (void)WaitFor(
        [&] {
            for (auto& program : programs) {
                if (!program->Ended())
                    return false;
            }
            return true;
        },
        5000);
    for (size_t i = 0; i < programs.size(); i++) {
        Program& program = *programs[i];
        if (!program.Ended())
            continue; // it runs
        const std::string errors = program.ReadFile("err");
        EXPECT_EQ(program.Signal(), 0)
            << megabytes[i] << " MB: ended by signal " << program.Signal() << "\n"
            << errors;
        EXPECT_NE(program.WaitForExit(0), 0) << megabytes[i] << " MB: ended as if all went well";
        EXPECT_FALSE(errors.empty()) << megabytes[i] << " MB: ended without a word";
    }
}

} // namespace

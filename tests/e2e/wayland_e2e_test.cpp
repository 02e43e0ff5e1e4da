// The real program on a real Wayland compositor: sway on its headless
// backend, driven with swaymsg (the pointer) and wtype (the keys), seen
// through grim; weston where sway cannot show something (title bars that the
// program draws itself).
#include "clsMainWindow.h"
#include "Compositor.h"
#include "Scratch.h"
#include "Wait.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";
const char* kPointer = WHIRLIGRAM_BINARY_DIR "/tests/virtual_pointer";
const char* kDropTarget = WHIRLIGRAM_BINARY_DIR "/tests/drop_target";

[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 50);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle of the sway tree's window of that title, in the layout's
// units: the "rect" the node names before its "name" (every border is off).
bool FindRect(const std::string& tree, const std::string& title, Rect* rect)
{
    const size_t name = tree.find("\"name\": \"" + title + "\"");
    if (name == std::string::npos)
        return false;
    const size_t start = tree.rfind("\"rect\": {", name);
    if (start == std::string::npos)
        return false;
    auto field = [&](const char* key) {
        const size_t at = tree.find(std::string("\"") + key + "\": ", start);
        return at == std::string::npos ? -1 : std::atoi(tree.c_str() + at + std::strlen(key) + 4);
    };
    rect->x = field("x");
    rect->y = field("y");
    rect->width = field("width");
    rect->height = field("height");
    return rect->width > 0 && rect->height > 0;
}

// The program with the compositor's environment and a home of its own; its
// output in home/out and home/err.
class Program {
public:
    Program(const test::Compositor& compositor, const std::string& home)
        : fHome(home)
    {
        std::vector<std::string> entries;
        for (char** e = environ; *e; e++) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0
                && entry.rfind("WHIRLIGRAM_", 0) != 0 && entry.rfind("HOME=", 0) != 0
                && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                entries.push_back(entry);
        }
        // A runtime folder of the program's own, where its drags leave their
        // files; the compositor's socket by its whole path.
        const std::string runtime = home + "/run";
        mkdir(runtime.c_str(), 0700);
        for (const auto& [name, value] : compositor.Environment()) {
            if (name == "WAYLAND_DISPLAY")
                entries.push_back(name + "=" + compositor.RuntimeFolder() + "/" + value);
            else if (!value.empty() && name != "XDG_RUNTIME_DIR")
                entries.push_back(name + "=" + value);
        }
        entries.push_back("XDG_RUNTIME_DIR=" + runtime);
        entries.push_back("HOME=" + home);
        // A Wayland session names an X display too (XWayland's); the
        // compositor goes first.
        entries.push_back("DISPLAY=:9876");
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int out
            = open((home + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err
            = open((home + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        fPid = fork();
        if (fPid == 0) {
            dup2(out, 1);
            dup2(err, 2);
            if (chdir(home.c_str()) != 0)
                _exit(126);
            execle(kProgram, kProgram, static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
        close(out);
        close(err);
    }
    ~Program()
    {
        if (fPid > 0 && !Ended()) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    bool Ended()
    {
        if (!fEnded && fPid > 0 && waitpid(fPid, &fStatus, WNOHANG) == fPid)
            fEnded = true;
        return fEnded;
    }
    // The exit status, or -1 when it did not end in time or by a signal.
    int WaitForExit(int timeoutMs = 10000)
    {
        const bool ended = WaitFor([&] { return Ended(); }, timeoutMs);
        return ended && WIFEXITED(fStatus) ? WEXITSTATUS(fStatus) : -1;
    }
    std::string Err() const { return ReadWhole(fHome + "/err"); }
    // The files in the program's private drag folder, or with private
    // false in its runtime folder.
    std::vector<std::string> DragFiles(bool inPrivate = true) const
    {
        std::vector<std::string> names;
        const std::string folder
            = fHome + "/run" + (inPrivate ? "/whirligram-" + std::to_string(fPid) : "");
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    std::string Out() const { return ReadWhole(fHome + "/out"); }

private:
    std::string fHome;
    pid_t fPid = -1;
    bool fEnded = false;
    int fStatus = 0;
};

bool IsPenRed(const unsigned char* pixel)
{
    return pixel[0] > 150 && pixel[1] < 140 && pixel[2] < 140;
}

bool IsCanvasGrey(const unsigned char* pixel)
{
    return pixel[0] == 216 && pixel[1] == 216 && pixel[2] == 216;
}

// The program on sway, at the output scale the test names.
class ProgramOnSway : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (const std::string missing
            = test::Compositor::MissingProgram(test::Compositor::Kind::kSway);
            !missing.empty())
            GTEST_SKIP() << missing;
        if (access(kPointer, X_OK) != 0 || access(kDropTarget, X_OK) != 0)
            GTEST_SKIP() << "this build has no Wayland display";
        test::Compositor::Options options;
        options.scale = GetParam();
        // The same screen in units at every scale.
        options.width *= GetParam();
        options.height *= GetParam();
        options.pointerProgram = kPointer;
        fCompositor = std::make_unique<test::Compositor>(options);
        ASSERT_TRUE(fCompositor->IsRunning()) << fCompositor->Error();
        fProgram = std::make_unique<Program>(*fCompositor, fHome.Path());
        ASSERT_TRUE(WaitFor([&] { return FindRect(Tree(), "Whirligram v1.2", &fWindow); }))
            << fProgram->Err();
        // Ready for input once the canvas shows its grey.
        ASSERT_TRUE(WaitFor([&] {
            const test::Screenshot shot = fCompositor->Shot();
            return shot.Valid() && IsCanvasGrey(At(shot, 101 + 250, 25 + 250));
        })) << "the canvas does not show\n"
            << fProgram->Err();
    }

    std::string Tree() const { return fCompositor->Run("swaymsg -t get_tree"); }
    std::string Sway(const std::string& command) const
    {
        return fCompositor->Run("swaymsg '" + command + "'");
    }
    // Clicks at a point of the main window's content (units).
    // Presses on the canvas, moves in steps to the layout's point and lets go.
    void DragFromCanvasTo(int toX, int toY) const
    {
        const int fromX = fWindow.x + 101 + 250, fromY = fWindow.y + 25 + 250;
        Sway("seat seat0 cursor set " + std::to_string(fromX) + " " + std::to_string(fromY));
        Sway("seat seat0 cursor press button1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int step = 1; step <= 10; step++) {
            Sway("seat seat0 cursor set " + std::to_string(fromX + (toX - fromX) * step / 10) + " "
                + std::to_string(fromY + (toY - fromY) * step / 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Sway("seat seat0 cursor release button1");
    }
    void Click(int x, int y) const { ClickAt(fWindow.x + x, fWindow.y + y); }
    // Clicks at a point of the layout (units).
    void ClickAt(int x, int y) const
    {
        Sway("seat seat0 cursor set " + std::to_string(x) + " " + std::to_string(y));
        Sway("seat seat0 cursor press button1");
        Sway("seat seat0 cursor release button1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Types with wtype, whose keyboard is new each time: the program gets
    // it (and the keyboard focus) before the first key comes.
    void Type(const std::string& arguments) const
    {
        fCompositor->Run("wtype -s 300 -d 20 " + arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The screenshot's pixel at a point of the main window's content.
    const unsigned char* At(const test::Screenshot& shot, int x, int y) const
    {
        const int scale = GetParam();
        return shot.At((fWindow.x + x) * scale, (fWindow.y + y) * scale);
    }
    // Whether the curve shows on the canvas, checked at points of it.
    bool CurveShows(int R, int r, int p, int* misses) const
    {
        const test::Screenshot shot = fCompositor->Shot();
        if (!shot.Valid())
            return false;
        std::vector<BPoint> points;
        TraceCurve(R, 0, r, p, clsMainWindow::GCD(R, r), false, true,
            [&points](BPoint, BPoint to) { points.push_back(to); });
        *misses = 0;
        for (size_t i = 0; i < points.size(); i += 997) {
            const int x = 101 + int(points[i].x + 0.5f), y = 25 + int(points[i].y + 0.5f);
            bool red = false;
            for (int dy = -1; dy <= 1 && !red; dy++)
                for (int dx = -1; dx <= 1 && !red; dx++)
                    red = IsPenRed(At(shot, x + dx, y + dy));
            if (!red)
                ++*misses;
        }
        return *misses == 0;
    }

    test::ScratchFolder fHome { "wayland-e2e" };
    std::unique_ptr<test::Compositor> fCompositor;
    std::unique_ptr<Program> fProgram;
    Rect fWindow;
};

TEST_P(ProgramOnSway, DrawsTheCurveAndEndsWithTheCompositor)
{
    EXPECT_EQ(fWindow.width, 601);
    EXPECT_EQ(fWindow.height, 531);
    EXPECT_NE(Tree().find("\"app_id\": \"whirligram\""), std::string::npos);
    // In pixels the window is its size times the scale: its last column
    // and row show its grey, the next ones the desktop.
    {
        const test::Screenshot shot = fCompositor->Shot();
        ASSERT_TRUE(shot.Valid());
        const int scale = GetParam();
        const int right = (fWindow.x + 601) * scale, bottom = (fWindow.y + 531) * scale;
        EXPECT_TRUE(IsCanvasGrey(shot.At(right - 1, (fWindow.y + 520) * scale)));
        EXPECT_FALSE(IsCanvasGrey(shot.At(right, (fWindow.y + 520) * scale)));
        EXPECT_TRUE(IsCanvasGrey(shot.At((fWindow.x + 300) * scale, bottom - 1)));
        EXPECT_FALSE(IsCanvasGrey(shot.At((fWindow.x + 300) * scale, bottom)));
    }

    Click(50, 340);
    int misses = 0;
    EXPECT_TRUE(WaitFor([&] { return CurveShows(250, 200, 100, &misses); }))
        << misses << " points of the curve are not red";

    // A typed "Hole Position" of 0 draws a circle of radius 50 (after Clear).
    Click(94, 303);
    Type("-k End -k BackSpace -k BackSpace -k BackSpace -k BackSpace 0");
    Click(50, 380);
    Click(50, 340);
    EXPECT_TRUE(WaitFor([&] { return CurveShows(250, 200, 0, &misses); }))
        << misses << " points of the circle are not red";

    fCompositor->Kill();
    EXPECT_EQ(fProgram->WaitForExit(), 1);
    EXPECT_NE(
        fProgram->Err().find("lost the connection to the Wayland compositor"), std::string::npos)
        << fProgram->Err();
}

TEST_P(ProgramOnSway, MenusOpenAsPopupsAndSaveAsShowsSettingsAndTakesADeadKey)
{
    auto menuArea = [&] {
        const test::Screenshot shot = fCompositor->Shot();
        std::vector<unsigned char> pixels;
        for (int y = 20; y < 100 && shot.Valid(); y += 2)
            for (int x = 5; x < 140; x += 2)
                pixels.insert(pixels.end(), At(shot, x, y), At(shot, x, y) + 3);
        return pixels;
    };
    const std::vector<unsigned char> closed = menuArea();
    Click(15, 10);
    ASSERT_TRUE(WaitFor([&] { return menuArea() != closed; })) << "the File menu does not open";
    // "Save As..." is the menu's second item.
    Click(45, 46);
    Rect panel;
    ASSERT_TRUE(WaitFor([&] { return FindRect(Tree(), "Save Image", &panel); }))
        << "the panel does not show\n"
        << fProgram->Err();
    // "Settings..." shows the format's settings in a window of their own.
    ClickAt(panel.x + 332, panel.y + 357);
    Rect settings;
    EXPECT_TRUE(WaitFor([&] { return FindRect(Tree(), "Translator Settings", &settings); }))
        << "the settings window does not show";
    Sway("[title=\"^Translator Settings$\"] kill");
    EXPECT_TRUE(WaitFor([&] { return !FindRect(Tree(), "Translator Settings", &settings); }));

    // The format pop-up opens on the panel; its third item is TIFF.
    ClickAt(panel.x + 93, panel.y + 343);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(panel.x + 98, panel.y + 399);

    // In the name field the acute composes with its letter.
    ClickAt(panel.x + 148, panel.y + 369);
    Type("-M ctrl -k a -m ctrl curv -k dead_acute e.tif -k Return");
    std::string identified;
    EXPECT_TRUE(test::WaitForImageFile(fHome / "curv\xc3\xa9.tif", "TIFF 501 x 504", &identified))
        << "identify says: " << identified;
    EXPECT_TRUE(WaitFor([&] { return !FindRect(Tree(), "Save Image", &panel); }))
        << "the panel stays";
}

TEST_P(ProgramOnSway, TheClipboardCarriesTextBothWays)
{
    // Out: the "Hole Position" field's 100, selected and copied.
    Click(94, 303);
    Type("-M ctrl -k a -k c -m ctrl");
    std::string pasted;
    EXPECT_TRUE(WaitFor([&] {
        pasted = fCompositor->Run("timeout 5 wl-paste --no-newline 2>/dev/null");
        return pasted == "100";
    })) << "wl-paste gave \""
        << pasted << "\"";

    // In: 0 from another client, pasted over it, draws the circle.
    int status = -1;
    fCompositor->Run("wl-copy 0 </dev/null >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0) << "wl-copy failed";
    Click(94, 303);
    Type("-M ctrl -k a -k v -m ctrl");
    Click(50, 380);
    Click(50, 340);
    int misses = 0;
    EXPECT_TRUE(WaitFor([&] { return CurveShows(250, 200, 0, &misses); }))
        << misses << " points of the circle are not red";
}

// A key held down repeats at the compositor's rate (sway's default: 25 a
// second after 600 ms).
TEST_P(ProgramOnSway, AHeldKeyRepeats)
{
    Click(94, 303);
    Type("-M ctrl -k a -m ctrl -P 1 -s 1500 -p 1 -M ctrl -k a -k c -m ctrl");
    std::string pasted;
    EXPECT_TRUE(WaitFor([&] {
        pasted = fCompositor->Run("timeout 5 wl-paste --no-newline 2>/dev/null");
        return pasted.size() >= 5 && pasted.find_first_not_of('1') == std::string::npos;
    })) << "the field holds \""
        << pasted << "\"";
}

// A drop target of Wayland's own gets the picture as a file's URI, the
// file in the program's private folder, which lasts until the program ends.
TEST_P(ProgramOnSway, ADragHandsTheDropTargetAFileThatLastsUntilTheProgramEnds)
{
    test::ScratchFolder scratch("wayland-drop");
    // A TGA has no signature: ImageMagick knows it by its extension.
    const std::string dropped = scratch / "dropped.tga";
    pid_t target = -1;
    {
        // The target fills the workspace behind the floating main window.
        std::vector<std::string> entries = { "PATH=/usr/bin:/bin" };
        for (const auto& [name, value] : fCompositor->Environment())
            if (!value.empty())
                entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        target = fork();
        if (target == 0) {
            execle(kDropTarget, kDropTarget, dropped.c_str(), static_cast<char*>(nullptr),
                envp.data());
            _exit(127);
        }
    }
    ASSERT_GT(target, 0);
    Rect targetRect;
    const bool shown = WaitFor([&] { return FindRect(Tree(), "Drop Target", &targetRect); });
    if (shown)
        DragFromCanvasTo(40, 40);
    int status = -1;
    const bool ended = WaitFor([&] { return waitpid(target, &status, WNOHANG) == target; });
    if (!ended) {
        kill(target, SIGKILL);
        waitpid(target, nullptr, 0);
    }
    ASSERT_TRUE(shown) << "the drop target does not show";
    ASSERT_TRUE(ended) << "nothing was dropped\n" << fProgram->Err();
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string uri = ReadWhole(dropped + ".uri");
    EXPECT_EQ(uri.rfind("file://", 0), 0u) << uri;
    EXPECT_NE(uri.find("/run/whirligram-"), std::string::npos) << uri;
    std::string identified;
    EXPECT_TRUE(test::WaitForImageFile(dropped, "TGA 501 x 504", &identified))
        << "identify says: " << identified;
    const std::vector<std::string> files = fProgram->DragFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Whirligram Bitmap ", 0), 0u) << files[0];

    // Another drag, dropped on the program itself (it takes no drops),
    // leaves the file for a target that reads it late; the close box ends
    // the program, and its end takes the folder.
    DragFromCanvasTo(fWindow.x + 300, fWindow.y + 300);
    EXPECT_EQ(fProgram->DragFiles(), files);
    EXPECT_FALSE(fProgram->Ended()) << fProgram->Err();
    Sway("[app_id=\"whirligram\"] kill");
    EXPECT_EQ(fProgram->WaitForExit(), 0) << fProgram->Err();
    EXPECT_TRUE(fProgram->DragFiles(false).empty()) << fProgram->DragFiles(false)[0];
}

// weston offers no server-side title bars: the program draws its own, with
// a close box, above its content.
TEST(ProgramOnWeston, DrawsItsOwnTitleBarWhereTheCompositorDrawsNone)
{
    if (const std::string missing
        = test::Compositor::MissingProgram(test::Compositor::Kind::kWeston);
        !missing.empty())
        GTEST_SKIP() << missing;
    if (access(kPointer, X_OK) != 0)
        GTEST_SKIP() << "this build has no Wayland display";
    test::Compositor::Options options;
    options.kind = test::Compositor::Kind::kWeston;
    test::Compositor compositor(options);
    ASSERT_TRUE(compositor.IsRunning()) << compositor.Error();
    test::ScratchFolder home("wayland-e2e");
    Program program(compositor, home.Path());

    // The content's first row of plain grey across its whole width (but for
    // its edges), wherever weston put the window.
    test::Screenshot shot;
    int left = -1, top = -1;
    ASSERT_TRUE(WaitFor([&] {
        shot = compositor.Shot();
        for (int y = 0; y < shot.height && top < 0; y++) {
            int run = 0;
            for (int x = 0; x <= shot.width; x++) {
                if (x < shot.width && IsCanvasGrey(shot.At(x, y))) {
                    run++;
                } else if (run >= 590 && run <= 601) {
                    left = x - run;
                    top = y;
                    break;
                } else {
                    run = 0;
                }
            }
        }
        return top >= 0;
    })) << "the window does not show\n"
        << program.Err();

    // Above it, past the menu bar's light top edge, a dark bar as high as a
    // title bar, away from the title and the buttons.
    const int column = left + 450;
    int y = top - 1;
    while (y > 0 && y > top - 4 && shot.At(column, y)[0] >= 80)
        y--;
    int dark = 0;
    while (y >= 0 && shot.At(column, y)[0] < 80 && shot.At(column, y)[1] < 80) {
        dark++;
        y--;
    }
    EXPECT_GE(dark, 15) << "no title bar above the window at (" << left << ", " << top << ")";
    EXPECT_FALSE(program.Ended()) << program.Err();
}

// WAYLAND_DISPLAY names a compositor that does not answer: the program
// shows its window on X.
TEST(ProgramWithoutCompositor, ShowsItsWindowOnX11)
{
    test::XvfbServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    test::ScratchFolder home("wayland-e2e");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server.DisplayName().c_str(), 1);
        setenv("WAYLAND_DISPLAY", "whirligram-no-compositor", 1);
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("WHIRLIGRAM_DISPLAY");
        if (!freopen("/dev/null", "w", stdout))
            _exit(126);
        execl(kProgram, kProgram, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitFor([&] {
        return !test::RunWithDisplay(server.DisplayName(),
            "xdotool search --onlyvisible --name '^Whirligram v1.2$' 2>/dev/null")
                    .empty();
    })) << "no window on X";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Scale, ProgramOnSway, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

} // namespace

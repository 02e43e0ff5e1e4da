// The real program under real window managers (xfwm4 and openbox), each in
// a private X server of its own: the save panel is a dialog of the main
// window, stays above it when the main window is clicked and comes to the
// front on a second Save As; an alert and the settings window (a window of
// its own) give the keyboard back to the window that had it, ten times in
// a row; Escape, the arrows, F10 and Alt+F work as on a desktop, and a
// sent Ctrl+S is one command. What the window manager made of it is read
// from the root window's properties (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING), as a task bar reads them.
//
// The window manager, its message bus and the program run in process
// groups of their own and are ended with the server after each test.
#include "Child.h"
#include "FocusMark.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

struct WindowManager {
    const char* executable;
    const char* package;
    std::vector<std::string> arguments;
    // xfwm4 reads its settings through xfconf, which lives on a session bus.
    bool needsSessionBus;
};

void PrintTo(const WindowManager& manager, std::ostream* out)
{
    *out << manager.executable;
}

const WindowManager kWindowManagers[] = {
    { "xfwm4", "xfwm4", { "--compositor=off", "--sm-client-disable" }, true },
    { "openbox", "openbox", { "--sm-disable" }, false },
};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return condition();
}

// The window ids after the '#' of an xprop line ("... window id # 0x400003,
// 0x400007"), in order.
std::vector<unsigned long> WindowIds(const std::string& line)
{
    std::vector<unsigned long> ids;
    const size_t hash = line.find('#');
    if (hash == std::string::npos)
        return ids;
    std::istringstream items(line.substr(hash + 1));
    std::string item;
    while (std::getline(items, item, ','))
        ids.push_back(std::strtoul(item.c_str(), nullptr, 0));
    return ids;
}

class UnderWindowManager : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        const WindowManager& manager = GetParam();
        const std::string executable = test::FindOnPath(manager.executable);
        if (executable.empty())
            GTEST_SKIP() << manager.executable << " is not installed (Debian package "
                         << manager.package << ")";
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        char pattern[] = "/tmp/whirligram-wm-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        fScratch = pattern;
        fs::create_directory(fScratch + "/home");

        // Nothing of the desktop beyond the window manager: no accessibility
        // bus, no virtual file systems, each of which would start daemons.
        std::vector<std::pair<std::string, std::string>> environment = {
            { "DISPLAY", fServer.DisplayName() },
            { "HOME", fScratch + "/home" },
            { "NO_AT_BRIDGE", "1" },
            { "GIO_USE_VFS", "local" },
            { "GVFS_DISABLE_FUSE", "1" },
            { "WHIRLIGRAM_DISPLAY", "" },
        };
        if (manager.needsSessionBus) {
            const std::string bus = test::FindOnPath("dbus-daemon");
            if (bus.empty())
                GTEST_SKIP() << manager.executable
                             << " needs a session bus, and dbus-daemon is not installed";
            test::Child& daemon
                = Start({ bus, "--session", "--nofork", "--print-address=1" }, environment, "bus");
            std::string address;
            ASSERT_TRUE(WaitFor([&] {
                const std::string log = daemon.Log();
                address = log.substr(0, log.find('\n'));
                return log.find('\n') != std::string::npos;
            })) << "the session bus does not start\n"
                << daemon.Log();
            environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", address);
        }

        std::vector<std::string> arguments { executable };
        arguments.insert(arguments.end(), manager.arguments.begin(), manager.arguments.end());
        test::Child& windowManager = Start(arguments, environment, manager.executable);
        ASSERT_TRUE(WaitFor([&] {
            return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
        })) << manager.executable
            << " does not come up\n"
            << windowManager.Log();

        fProgram = &Start({ kProgram }, environment, "whirligram");
        ASSERT_TRUE(WaitFor([&] {
            fMain = VisibleWindow("^Whirligram v1.2$");
            return fMain != 0 && Contains(X("xprop -root _NET_CLIENT_LIST"), fMain);
        })) << "the window manager does not manage the main window\n"
            << fProgram->Log();
    }

    void TearDown() override
    {
        // The program first, then the window manager, then its bus.
        while (!fChildren.empty()) {
            fChildren.back()->Stop();
            fChildren.pop_back();
        }
        fServer.Stop();
        if (!fScratch.empty())
            fs::remove_all(fScratch);
    }

    test::Child& Start(const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environment,
        const std::string& logName)
    {
        fChildren.push_back(
            std::make_unique<test::Child>(arguments, environment, fScratch, logName));
        return *fChildren.back();
    }

    std::string X(const std::string& command)
    {
        return test::RunWithDisplay(fServer.DisplayName(), command + " 2>/dev/null");
    }

    unsigned long VisibleWindow(const std::string& namePattern)
    {
        return std::strtoul(
            X("xdotool search --onlyvisible --name '" + namePattern + "'").c_str(), nullptr, 10);
    }

    static bool Contains(const std::string& line, unsigned long id)
    {
        const std::vector<unsigned long> ids = WindowIds(line);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    unsigned long ActiveWindow()
    {
        const std::vector<unsigned long> ids = WindowIds(X("xprop -root _NET_ACTIVE_WINDOW"));
        return ids.empty() ? 0 : ids.front();
    }

    // The program's windows from the bottom up, as the window manager stacks them.
    std::vector<unsigned long> Stacking()
    {
        return WindowIds(X("xprop -root _NET_CLIENT_LIST_STACKING"));
    }

    bool Above(unsigned long upper, unsigned long lower)
    {
        const std::vector<unsigned long> order = Stacking();
        const auto top = std::find(order.begin(), order.end(), upper);
        const auto bottom = std::find(order.begin(), order.end(), lower);
        return top != order.end() && bottom != order.end() && top > bottom;
    }

    unsigned long TransientFor(unsigned long window)
    {
        const std::vector<unsigned long> ids
            = WindowIds(X("xprop -id " + std::to_string(window) + " WM_TRANSIENT_FOR"));
        return ids.empty() ? 0 : ids.front();
    }

    bool IsDialog(unsigned long window)
    {
        return X("xprop -id " + std::to_string(window) + " _NET_WM_WINDOW_TYPE")
                   .find("_NET_WM_WINDOW_TYPE_DIALOG")
            != std::string::npos;
    }

    // A click on the main window's empty left column, which the panel
    // centred over the window leaves free. Each click lands a little lower
    // than the last: a synchronous move to where the pointer is already
    // would wait for a motion that never comes.
    void ClickMainWindow()
    {
        const int y = 470 + 4 * (fClicks++ % 5);
        X("xdotool mousemove --sync --window " + std::to_string(fMain) + " 50 " + std::to_string(y)
            + " click 1");
    }

    // Save As from the keyboard, once the main window has it.
    void SaveAs()
    {
        ClickMainWindow();
        ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == fMain; }))
            << "the main window does not take the keyboard after a click";
        X("xdotool key ctrl+s");
    }

    // Opens the panel and waits until it has the keyboard.
    void OpenPanel()
    {
        ASSERT_NO_FATAL_FAILURE(SaveAs());
        ASSERT_TRUE(WaitFor([&] {
            fPanel = VisibleWindow("^Save Image$");
            return fPanel != 0 && ActiveWindow() == fPanel;
        })) << "the panel does not come up with the keyboard\n"
            << fProgram->Log();
    }

    // The program's windows of that title on the screen.
    unsigned long Window(const std::string& title) { return VisibleWindow("^" + title + "$"); }

    // A click at (x, y) from the bottom-right corner of the window's
    // content: the panel's buttons keep their distance from it. Every
    // other click lands a pixel further left, for the reason given above.
    void ClickFromBottomRight(unsigned long window, int x, int y)
    {
        x += fClicks++ % 2;
        std::istringstream geometry(
            X("xdotool getwindowgeometry --shell " + std::to_string(window)));
        int width = 0, height = 0;
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                width = std::atoi(line.c_str() + 6);
            else if (line.rfind("HEIGHT=", 0) == 0)
                height = std::atoi(line.c_str() + 7);
        }
        X("xdotool mousemove --sync --window " + std::to_string(window) + " "
            + std::to_string(width - x) + " " + std::to_string(height - y) + " click 1");
    }

    void ClickCancel() { ClickFromBottomRight(fPanel, 142, 33); }
    void ClickSettings() { ClickFromBottomRight(fPanel, 229, 33); }

    // The active window once it has stayed the same for a while: a window
    // manager that gives the focus to one window and then to another
    // shows the second.
    unsigned long SettledActiveWindow()
    {
        unsigned long active = ActiveWindow();
        for (int still = 0; still < 8;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const unsigned long now = ActiveWindow();
            still = now == active ? still + 1 : 0;
            active = now;
        }
        return active;
    }

    // The codes of the program's message dump, in order, of those listed.
    std::vector<std::string> DumpedOf(const std::vector<std::string>& codes)
    {
        std::vector<std::string> seen;
        std::istringstream log(fProgram->Log());
        for (std::string line; std::getline(log, line);) {
            for (const std::string& code : codes) {
                if (line.rfind("BMessage: '" + code + "'", 0) == 0)
                    seen.push_back(code);
            }
        }
        return seen;
    }

    // The main window's pixels, to compare.
    std::string MainPicture()
    {
        return X("import -window " + std::to_string(fMain) + " -depth 8 ppm:-");
    }

    // How often the program's message dump shows that code.
    int Dumped(const std::string& code)
    {
        const std::string log = fProgram->Log(), line = "BMessage: '" + code + "'";
        int count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            count++;
        return count;
    }

    test::XvfbServer fServer;
    std::string fScratch;
    std::vector<std::unique_ptr<test::Child>> fChildren;
    test::Child* fProgram = nullptr;
    unsigned long fMain = 0;
    unsigned long fPanel = 0;
    int fClicks = 0;
};

TEST_P(UnderWindowManager, ThePanelStaysAboveTheMainWindowAndComesToTheFrontOnSaveAs)
{
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    EXPECT_EQ(TransientFor(fPanel), fMain);
    EXPECT_TRUE(IsDialog(fPanel));
    EXPECT_TRUE(Above(fPanel, fMain));

    // The main window takes the keyboard, and the panel stays in sight.
    ClickMainWindow();
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == fMain; }));
    EXPECT_TRUE(Above(fPanel, fMain));

    // Save As again: the panel that shows already comes to the front.
    X("xdotool key ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == fPanel; }))
        << "the second Save As leaves the keyboard with the main window";
    EXPECT_EQ(Stacking().back(), fPanel);
    X(std::string("import -window root " WHIRLIGRAM_BINARY_DIR "/window_manager_")
        + GetParam().executable + ".png");
}

TEST_P(UnderWindowManager, AnAlertTakesTheKeyboardAndGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    // A name the panel refuses with an alert.
    X("xdotool type --delay 20 'a/b'");
    X("xdotool key Return");
    unsigned long alert = 0;
    ASSERT_TRUE(WaitFor([&] {
        alert = ActiveWindow();
        return alert != 0 && alert != fPanel && alert != fMain;
    })) << "no alert takes the keyboard";
    EXPECT_EQ(TransientFor(alert), fPanel);
    EXPECT_TRUE(IsDialog(alert));
    EXPECT_TRUE(Above(alert, fPanel));

    X("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == fPanel; }))
        << "the keyboard does not go back to the panel";
    EXPECT_FALSE(Contains(X("xprop -root _NET_CLIENT_LIST"), alert));
}

// The focus tests run each sequence ten times: the window manager decides
// where the focus goes when a window closes, and a race with it shows only
// now and then.
constexpr int kRounds = 10;

TEST_P(UnderWindowManager, AnAlertGivesTheKeyboardBackToThePanelEveryTime)
{
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        X("xdotool type --delay 20 'a/b'");
        X("xdotool key Return");
        unsigned long alert = 0;
        ASSERT_TRUE(WaitFor([&] {
            alert = ActiveWindow();
            return alert != 0 && alert != fPanel && alert != fMain;
        })) << "no alert takes the keyboard";
        X("xdotool key Return");
        ASSERT_TRUE(WaitFor([&] { return !Contains(X("xprop -root _NET_CLIENT_LIST"), alert); }));
        ASSERT_EQ(SettledActiveWindow(), fPanel) << "the keyboard does not go back to the panel";
        X("xdotool key ctrl+a BackSpace");
    }
}

TEST_P(UnderWindowManager, TheSettingsWindowIsAWindowOfItsOwnAndGivesTheKeyboardBackWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ClickSettings();
        unsigned long settings = 0;
        ASSERT_TRUE(WaitFor([&] {
            settings = Window("Translator Settings");
            return settings != 0 && ActiveWindow() == settings;
        })) << "the settings window does not come up with the keyboard";
        if (round == 0) {
            // Titled, normal, of its own: in the task bar, where it asked to be.
            EXPECT_EQ(TransientFor(settings), 0u);
            EXPECT_FALSE(IsDialog(settings));
            EXPECT_NE(X("xprop -id " + std::to_string(settings) + " _NET_WM_WINDOW_TYPE")
                          .find("_NET_WM_WINDOW_TYPE_NORMAL"),
                std::string::npos);
            EXPECT_NE(
                X("xwininfo -id " + std::to_string(settings)).find("Absolute upper-left X:  100"),
                std::string::npos);
            EXPECT_NE(
                X("xwininfo -id " + std::to_string(settings)).find("Absolute upper-left Y:  100"),
                std::string::npos);
            EXPECT_EQ(
                X("xprop -id " + std::to_string(settings) + " _NET_WM_STATE").find("SKIP_TASKBAR"),
                std::string::npos);
            // On the workspace the user is on.
            const std::string desktop
                = X("xprop -id " + std::to_string(settings) + " _NET_WM_DESKTOP");
            const std::string current = X("xprop -root _NET_CURRENT_DESKTOP");
            EXPECT_EQ(desktop.substr(desktop.find('=') + 1), current.substr(current.find('=') + 1));
        }
        // Its close box, as the window manager's frame sends it.
        X("wmctrl -i -c " + std::to_string(settings));
        ASSERT_TRUE(WaitFor([&] { return Window("Translator Settings") == 0; }))
            << "the close box leaves the settings window open";
        ASSERT_EQ(SettledActiveWindow(), fPanel) << "the keyboard does not go back to the panel";
    }
}

TEST_P(UnderWindowManager, EscapeClosesTheSettingsWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPanel());
    ClickSettings();
    ASSERT_TRUE(WaitFor([&] {
        const unsigned long settings = Window("Translator Settings");
        return settings != 0 && ActiveWindow() == settings;
    })) << "the settings window does not come up with the keyboard";
    X("xdotool key Escape");
    EXPECT_TRUE(WaitFor([&] { return Window("Translator Settings") == 0; }))
        << "Escape leaves the settings window open";
    EXPECT_EQ(SettledActiveWindow(), fPanel);
    EXPECT_NE(Window("Save Image"), 0u) << "Escape in the settings window closes the panel too";
    // The panel goes on Escape too; the main window stays.
    X("xdotool key Escape");
    ASSERT_TRUE(WaitFor([&] { return Window("Save Image") == 0 && ActiveWindow() == fMain; }));
    X("xdotool key Escape");
    EXPECT_EQ(SettledActiveWindow(), fMain) << "Escape closes the main window";
    EXPECT_TRUE(fProgram->Running());
}

TEST_P(UnderWindowManager, ASentCtrlSThenCancelOpensThePanelOnce)
{
    ClickMainWindow();
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == fMain; }));
    // xdotool presses the keys through the server into the window that has
    // the keyboard, but sends their releases to the main window once the
    // panel has taken it: the server holds Ctrl and S down and repeats them
    // to whichever window has the keyboard, after its repeat delay
    // (660 ms), into the panel and, after Cancel, into the main window.
    X("xdotool key --window " + std::to_string(fMain) + " ctrl+s");
    ASSERT_TRUE(WaitFor([&] {
        fPanel = Window("Save Image");
        return fPanel != 0 && ActiveWindow() == fPanel;
    })) << fProgram->Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ClickCancel();
    ASSERT_TRUE(WaitFor([&] { return Window("Save Image") == 0; }))
        << "Cancel does not close the panel";
    EXPECT_EQ(SettledActiveWindow(), fMain);
    EXPECT_EQ(Window("Save Image"), 0u) << "the panel came back";
    EXPECT_EQ(Dumped("MFsa"), 1);
}

TEST_P(UnderWindowManager, TheArrowsMoveThroughTheColoursAndTheSlider)
{
    ClickMainWindow();
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == fMain; }));
    // Tab keeps the order in which the window was built: the three fields,
    // the two buttons, the two check boxes, then "Red". The arrows choose
    // the next enabled colour, round past the disabled "Rainbow" and
    // "Random", and back.
    X("xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab Tab");
    X("xdotool key --delay 30 Down Down Down Down Down Down Up Right Left");
    const std::vector<std::string> colours = { "red", "gre", "blu", "yel", "vio", "ora" };
    const std::vector<std::string> chosen
        = { "red", "gre", "blu", "yel", "vio", "ora", "red", "ora", "red", "ora" };
    EXPECT_TRUE(WaitFor([&] { return DumpedOf(colours).size() >= chosen.size(); }));
    EXPECT_EQ(DumpedOf(colours), chosen);
    // The focused colour's label is framed, not underlined.
    const test::FocusMark onOrange = test::FindFocusMark(test::ParsePpm(MainPicture()));
    EXPECT_TRUE(onOrange.closed && onOrange.Height() >= 14)
        << "blue box " << onOrange.Width() << " x " << onOrange.Height();

    // Tab from "Orange" passes the disabled two to the slider, at 1: nine
    // steps of Right bring it to 10, where End puts it, and not eight.
    X("xdotool key Tab");
    test::FocusMark onSlider;
    EXPECT_TRUE(WaitFor([&] {
        onSlider = test::FindFocusMark(test::ParsePpm(MainPicture()));
        return onSlider.closed && onSlider.Height() >= 40;
    })) << "the focused slider is not framed: blue box "
        << onSlider.Width() << " x " << onSlider.Height();
    const std::string atOne = MainPicture();
    X("xdotool key End");
    std::string atTen;
    ASSERT_TRUE(WaitFor([&] { return (atTen = MainPicture()) != atOne; }))
        << "End does not move the slider";
    X("xdotool key Home");
    ASSERT_TRUE(WaitFor([&] { return MainPicture() == atOne; }));
    X("xdotool key --delay 30 Right Right Right Right Right Right Right Right");
    std::string atNine;
    ASSERT_TRUE(WaitFor([&] { return (atNine = MainPicture()) != atOne; }))
        << "Right does not move the slider";
    SettledActiveWindow();
    EXPECT_NE(MainPicture(), atTen) << "eight steps of Right are more than eight";
    X("xdotool key Right");
    EXPECT_TRUE(WaitFor([&] { return MainPicture() == atTen; }))
        << "nine steps of Right do not bring the slider to its end";
}

TEST_P(UnderWindowManager, F10AndAltFOpenTheMenuAndTheKeysWorkInIt)
{
    const std::vector<std::string> commands = { "MFnw", "MFsa", "MFqu" };
    ClickMainWindow();
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == fMain; }));
    // F10 opens the first menu on its first item; Down and Enter choose
    // the next one.
    X("xdotool key F10");
    ASSERT_TRUE(WaitFor([&] { return Window("menu") != 0; })) << "F10 opens no menu";
    X("xdotool key --delay 30 Down Return");
    ASSERT_TRUE(WaitFor([&] { return Window("Save Image") != 0; })) << fProgram->Log();
    EXPECT_EQ(DumpedOf(commands), std::vector<std::string> { "MFsa" });
    X("xdotool key Escape");
    ASSERT_TRUE(WaitFor([&] { return Window("Save Image") == 0 && ActiveWindow() == fMain; }));

    // Alt+F opens File; Escape closes it and chooses nothing, Enter
    // chooses its first item.
    X("xdotool key alt+f");
    ASSERT_TRUE(WaitFor([&] { return Window("menu") != 0; })) << "Alt+F opens no menu";
    X("xdotool key Escape");
    ASSERT_TRUE(WaitFor([&] { return Window("menu") == 0; })) << "Escape leaves the menu open";
    X("xdotool key alt+f");
    ASSERT_TRUE(WaitFor([&] { return Window("menu") != 0; }));
    X("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return DumpedOf(commands).size() == 2; }));
    EXPECT_EQ(DumpedOf(commands), (std::vector<std::string> { "MFsa", "MFnw" }));
    EXPECT_EQ(Window("menu"), 0u);
}

INSTANTIATE_TEST_SUITE_P(RealWindowManagers, UnderWindowManager,
    ::testing::ValuesIn(kWindowManagers), [](const ::testing::TestParamInfo<WindowManager>& info) {
        return std::string(info.param.executable);
    });

} // namespace

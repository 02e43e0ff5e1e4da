// "Save As..." in the real program under a private X server: the panel
// opens, a format is chosen in its menu, a name typed, Save pressed, and
// the file is read back by ImageMagick.
//
// Where to click is measured on a panel built the same way in this process
// on the in-memory display, with the same fonts, in the panel's own
// coordinates: the program centres its panel over the main window.
#include "Headless.h"
#include "TranslatorSavePanel.h"
#include "Wait.h"
#include "Xvfb.h"

#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

// Polls at the pace of the X tools the conditions start.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 50);
}

// Points of the panel's parts in the panel's content, measured on the
// in-memory display.
struct PanelPoints {
    BPoint formatField;
    BPoint tiffItem;
    BPoint nameField;
    BPoint saveButton;
    std::string tiffLabel;
};

BPoint ScreenCentre(BView* view)
{
    const BRect frame = view->ConvertToScreen(view->Bounds());
    return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

PanelPoints MeasurePanel()
{
    test::StartHeadlessApp("application/x-vnd.whirligram-e2e-measure");
    PanelPoints points;
    BMessenger nowhere;
    BMessage message('sfpl');
    TranslatorSavePanel panel(
        "TranslatorSavePanel", &nowhere, nullptr, 0, false, &message, nullptr, false, true);
    BWindow* window = panel.Window();
    panel.Show();
    EXPECT_TRUE(test::WaitForIdle(window));
    auto* field = static_cast<BMenuField*>(test::FindView(window, "FormatMenuField"));
    BMenu* menu = nullptr;
    if (window->Lock()) {
        points.formatField = field->ConvertToScreen(field->ButtonFrame()).LeftTop() + BPoint(10, 5);
        points.nameField = ScreenCentre(window->FindView("text view"));
        points.saveButton = ScreenCentre(window->FindView("default button"));
        menu = field->Menu();
        window->Unlock();
    }
    const BPoint panelOrigin = window->Frame().LeftTop();
    EXPECT_TRUE(test::ClickAt(window, window->ConvertFromScreen(points.formatField)));
    EXPECT_TRUE(test::WaitUntil([&] { return menu->Window() != nullptr; }));
    if (BWindow* popup = menu->Window(); popup != nullptr && popup->Lock()) {
        for (int32 i = 0; i < menu->CountItems(); i++) {
            auto* item = static_cast<TranslatorMenuItem*>(menu->ItemAt(i));
            if (item->format == 'TIFF') {
                const BRect frame = popup->ConvertToScreen(item->Frame());
                points.tiffItem
                    = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
                points.tiffLabel = item->Label();
            }
        }
        popup->Unlock();
        const BMessenger popupAlive(popup);
        EXPECT_TRUE(test::PressKeyWithoutWaiting(popup, "\x1b"));
        EXPECT_TRUE(test::WaitUntil([&] { return !popupAlive.IsValid(); }));
    }
    for (BPoint* point :
        { &points.formatField, &points.tiffItem, &points.nameField, &points.saveButton })
        *point -= panelOrigin;
    return points;
}

class SaveAsOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        char pattern[] = "/tmp/whirligram-e2e-save-XXXXXX";
        fHome = mkdtemp(pattern);
        // One core: a test here clicks Save and Stop into the longest drawing.
        fPid = test::StartProgramInHome(kProgram, fServer.DisplayName(), fHome, true);
        ASSERT_GT(fPid, 0) << "the program could not be started";
    }

    void TearDown() override { test::EndProgramInHome(fPid, fHome); }

    std::string Run(const std::string& command, int* status = nullptr)
    {
        return test::RunWithDisplay(fServer.DisplayName(), command, status);
    }
    void ClickAt(BPoint where)
    {
        Run("xdotool mousemove --sync " + std::to_string(int(where.x)) + " "
            + std::to_string(int(where.y)) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Clicks at a point of the panel's content, wherever the panel stands.
    void ClickInPanel(BPoint where)
    {
        std::string panel = Run("xdotool search --onlyvisible --name '^Save Image$' | head -1");
        panel.erase(panel.find_last_not_of(" \n") + 1);
        Run("xdotool mousemove --sync --window " + panel + " " + std::to_string(int(where.x)) + " "
            + std::to_string(int(where.y)) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    bool WindowNamed(const std::string& name)
    {
        return !Run("xdotool search --onlyvisible --name '^" + name + "$'").empty();
    }

    test::XvfbServer fServer;
    std::string fHome;
    pid_t fPid = -1;
};

} // namespace

TEST_F(SaveAsOnX11, SavesTheImageInTheChosenFormatWhereTheUserSays)
{
    const PanelPoints points = MeasurePanel();
    ASSERT_FALSE(points.tiffLabel.empty()) << "no TIFF item in the format menu";

    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Whirligram v1.2"); }));
    // The main window is at (100, 100); a click on its empty left column
    // gives it the keyboard, and Ctrl+S is "Save As...".
    ClickAt(BPoint(150, 580));
    Run("xdotool key --delay 50 ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Save Image"); })) << "the panel does not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run("import -window root " WHIRLIGRAM_BINARY_DIR "/savepanel_x11.png");

    ClickInPanel(points.formatField);
    ClickInPanel(points.tiffItem);
    ClickInPanel(points.nameField);
    Run("xdotool key --delay 30 ctrl+a");
    Run("xdotool type --delay 30 curve.tif");
    ClickInPanel(points.saveButton);

    const std::string path = fHome + "/curve.tif";
    std::string identified;
    EXPECT_TRUE(test::WaitForImageFile(path, "TIFF 501 x 504", &identified))
        << "identify says: " << identified;
    EXPECT_TRUE(WaitUntil([&] { return !WindowNamed("Save Image"); })) << "the panel stays";
}

// A save confirmed while the longest drawing runs waits for its end, and a
// Stop pressed right after is handled at once: the drawing never completes,
// and the file then holds the stopped picture, whole.
TEST_F(SaveAsOnX11, StopRightAfterASaveDuringTheLongestDrawingIsHandledAtOnce)
{
    const PanelPoints points = MeasurePanel();
    ASSERT_FALSE(points.tiffLabel.empty()) << "no TIFF item in the format menu";
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Whirligram v1.2"); }));
    // The main window is at (100, 100): "Int. Radius" 249, "Fixed angle" off.
    ClickAt(BPoint(100 + 94, 100 + 283));
    Run("xdotool key --delay 20 End BackSpace BackSpace BackSpace BackSpace");
    Run("xdotool type --delay 20 249");
    ClickAt(BPoint(100 + 10, 100 + 413));
    ClickAt(BPoint(150, 580));
    Run("xdotool key --delay 50 ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return WindowNamed("Save Image"); })) << "the panel does not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickInPanel(points.formatField);
    ClickInPanel(points.tiffItem);
    ClickInPanel(points.nameField);
    Run("xdotool key --delay 30 ctrl+a");
    Run("xdotool type --delay 30 stopped.tif");

    // The panel goes below the main window, so both can be clicked: "Draw!",
    // Save in the panel, then "Stop" where "Draw!" was.
    Run("xdotool search --name '^Save Image$' windowmove 120 632");
    const BPoint save = points.saveButton + BPoint(120, 632);
    auto trace = [&] {
        std::ifstream in(fHome + "/.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto has = [&](const char* code) { return trace().find(code) != std::string::npos; };
    const std::string drawButton = "xdotool mousemove --sync 150 440 click 1";
    Run(drawButton);
    ASSERT_TRUE(WaitUntil([&] { return has("'draw'"); }, 5000));
    Run("xdotool mousemove --sync " + std::to_string(int(save.x)) + " "
        + std::to_string(int(save.y)) + " click 1");
    ASSERT_TRUE(WaitUntil([&] { return has("'sfpl'"); }, 5000));
    const auto start = std::chrono::steady_clock::now();
    Run(drawButton);
    ASSERT_TRUE(WaitUntil([&] { return has("'Stdr'"); }, 5000));
    // A run of xdotool and the polling of the trace stand between the press
    // and this clock; the window itself answers within milliseconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
        << "Stop waited";
    const std::string dump = trace();
    EXPECT_EQ(dump.find("'comp'"), std::string::npos) << "the drawing ran to its end first";

    const std::string path = fHome + "/stopped.tif";
    std::string identified;
    EXPECT_TRUE(test::WaitForImageFile(path, "TIFF 501 x 504", &identified))
        << "identify says: " << identified;
}

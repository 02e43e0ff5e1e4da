// The real program dragging its picture into the programs people drop
// pictures into, under a window manager, each in a private X server:
// file managers (with Direct Save or taking the offered file), image
// viewers and a browser. A test whose program is not installed says so and
// is skipped.
#include "Child.h"
#include "Scratch.h"
#include "Wait.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::Child;

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 100);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the file is a whole uncompressed TGA image of the canvas's size,
// all the grey of a cleared canvas.
bool IsClearedCanvasTga(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    if (bytes.size() < 18)
        return false;
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
    const int width = byte(12) | byte(13) << 8, height = byte(14) | byte(15) << 8;
    const size_t step = size_t(byte(16)) / 8, start = 18 + size_t(byte(0));
    if (byte(2) != 2 || width != 501 || height != 504 || step < 3
        || bytes.size() < start + size_t(width) * height * step)
        return false;
    for (size_t at = start; at < start + size_t(width) * height * step; at += step) {
        if (byte(at) != 216 || byte(at + 1) != 216 || byte(at + 2) != 216)
            return false;
    }
    return true;
}

// What a drop into the program is seen to do.
enum class Shows {
    kFileInFolder, // a file in the folder it shows, under a name it chose
    kFileOfOurName, // a file in the folder it shows, the offered file's name
    kOpenedPicture, // a window titled after the picture
    kDownload, // a download of the file into ~/Downloads
    kChangedDrawing, // the drawing it shows changed: its title starts with '*'
};

struct DropTarget {
    const char* name;
    const char* executable;
    const char* windowClass;
    Shows shows;
    // Its arguments, given the folder it is to show.
    std::vector<std::string> (*arguments)(const std::string& folder);
    // The xdotool command that answers a question it asks at each drop (""
    // for none).
    const char* answer = "";
    // A settings file it reads at its start (under $XDG_CONFIG_HOME), and
    // what it holds.
    const char* settingsFile = "";
    const char* settings = "";
};

void PrintTo(const DropTarget& target, std::ostream* out)
{
    *out << target.name;
}

std::vector<std::string> FolderOnly(const std::string& folder)
{
    return { folder };
}
std::vector<std::string> Nothing(const std::string&)
{
    return {};
}

const DropTarget kTargets[] = {
    { "Nautilus", "nautilus", "org.gnome.Nautilus", Shows::kFileOfOurName,
        [](const std::string& folder) {
            return std::vector<std::string> { "--new-window", folder };
        } },
    // Its menu asks whether to copy, move or link: copy.
    { "Dolphin", "dolphin", "dolphin", Shows::kFileOfOurName, FolderOnly, "key c" },
    { "Konqueror", "konqueror", "konqueror", Shows::kFileOfOurName, FolderOnly, "key c" },
    { "SpaceFM", "spacefm", "Spacefm", Shows::kFileOfOurName, FolderOnly },
    // Without the questions it asks at each drop (copy, move or link, at
    // the pointer, which races with an answer; then where to), nor the
    // warning it shows root.
    { "Xfe", "xfe", "Xfe", Shows::kFileOfOurName, FolderOnly, "", "xfe/xferc",
        "[OPTIONS]\nroot_warn=0\nconfirm_drag_and_drop=0\nask_before_copy=0\n" },
    { "Caja", "caja", "Caja", Shows::kFileInFolder,
        [](const std::string& folder) {
            return std::vector<std::string> { "--no-desktop", folder };
        } },
    { "Nemo", "nemo", "Nemo", Shows::kFileInFolder, FolderOnly },
    { "PcmanfmQt", "pcmanfm-qt", "pcmanfm-qt", Shows::kFileInFolder, FolderOnly },
    { "Gthumb", "gthumb", "gthumb", Shows::kFileInFolder, FolderOnly },
    { "EyeOfGnome", "eog", "Eog", Shows::kOpenedPicture, Nothing },
    { "Geeqie", "geeqie", "Geeqie", Shows::kOpenedPicture, Nothing },
    { "Ristretto", "ristretto", "Ristretto", Shows::kOpenedPicture, Nothing },
    // Puts the picture into its drawing; without its welcome at the first
    // start, and without asking whether to link or embed it.
    { "Inkscape", "inkscape", "Inkscape", Shows::kChangedDrawing, Nothing, "",
        "inkscape/preferences.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<inkscape version=\"1\">\n"
        "<group id=\"options\"><group id=\"boot\" enabled=\"0\" /></group>\n"
        "<group id=\"dialogs\"><group id=\"import\" ask=\"0\" link=\"embed\" /></group>\n"
        "</inkscape>\n" },
    // Asks what to do with the file, in a window named after it.
    { "Firefox", "firefox-esr", "firefox-esr", Shows::kOpenedPicture,
        [](const std::string& folder) {
            return std::vector<std::string> { "--no-remote", "--profile", folder + "/../home",
                "about:blank" };
        } },
    { "Chromium", "chromium", "Chromium", Shows::kDownload,
        [](const std::string& folder) {
            return std::vector<std::string> { "--no-sandbox", "--no-first-run",
                "--user-data-dir=" + folder + "/../chromium", "about:blank" };
        } },
};

class DropInto : public ::testing::TestWithParam<DropTarget> {
protected:
    void SetUp() override
    {
        const DropTarget& target = GetParam();
        for (const char* needed : { target.executable, "dbus-run-session", "openbox", "xdotool" }) {
            if (test::FindOnPath(needed).empty())
                GTEST_SKIP() << needed << " is not installed";
        }
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        ASSERT_FALSE(fScratch.Path().empty());
        for (const char* folder : { "home", "config", "cache", "data", "runtime", "ours", "Drop" })
            fs::create_directory(fScratch / folder);
        fs::permissions(fScratch / "runtime", fs::perms::owner_all);
        fs::permissions(fScratch / "ours", fs::perms::owner_all);
        fFolder = fScratch / "Drop";
        if (*target.settingsFile) {
            const fs::path settings = fs::path(fScratch / "config") / target.settingsFile;
            fs::create_directories(settings.parent_path());
            std::ofstream(settings) << target.settings;
        }
        Start({ "openbox", "--sm-disable" }, {}, "openbox");

        // The target sees none of the user's settings, and its session
        // mounts nothing in the scratch folder.
        std::vector<std::string> arguments
            = { test::FindOnPath("dbus-run-session"), "--", test::FindOnPath(target.executable) };
        for (const std::string& argument : target.arguments(fFolder))
            arguments.push_back(argument);
        Child& process = Start(arguments,
            { { "HOME", fScratch / "home" }, { "XDG_CONFIG_HOME", fScratch / "config" },
                { "XDG_CACHE_HOME", fScratch / "cache" }, { "XDG_DATA_HOME", fScratch / "data" },
                { "XDG_RUNTIME_DIR", fScratch / "runtime" }, { "NO_AT_BRIDGE", "1" },
                { "GIO_USE_VFS", "local" }, { "GVFS_DISABLE_FUSE", "1" },
                { "GIO_USE_VOLUME_MONITOR", "unix" }, { "QTWEBENGINE_DISABLE_SANDBOX", "1" } },
            target.executable);
        fTargetProcess = &process;
        ASSERT_TRUE(WaitFor(
            [&] {
                return !(fTargetWindow
                    = FindWindow("--class '^" + std::string(target.windowClass) + "$'"))
                            .empty();
            },
            60000))
            << process.Log();

        // The program, with a private folder of the test's for its files.
        Child& program = Start({ kProgram },
            { { "WHIRLIGRAM_DISPLAY", "" }, { "XDG_RUNTIME_DIR", fScratch / "ours" } },
            "whirligram");
        fProgram = &program;
        ASSERT_TRUE(WaitFor([&] {
            return !(fProgramWindow = FindWindow("--name '^Whirligram v1.2$'")).empty();
        })) << program.Log();
        // Side by side: the program at the left, the target right of it.
        X("xdotool windowmove " + fProgramWindow + " 0 0 windowmove " + fTargetWindow
            + " 620 0 windowsize " + fTargetWindow + " 640 700");
        ASSERT_TRUE(WaitFor([&] {
            fProgramGeometry = test::GeometryOfWindow(fServer.DisplayName(), fProgramWindow);
            fTargetGeometry = test::GeometryOfWindow(fServer.DisplayName(), fTargetWindow);
            return fProgramGeometry.x < 20 && fTargetGeometry.x >= 600 && fTargetGeometry.width > 0;
        })) << "the windows did not move";
        X("xdotool windowraise " + fProgramWindow);
        // The canvas takes a press once it shows its grey.
        const std::string canvas = std::to_string(fProgramGeometry.x + 101 + 250) + "+"
            + std::to_string(fProgramGeometry.y + 25 + 250);
        ASSERT_TRUE(WaitFor([&] {
            return X("import -window root -crop 1x1+" + canvas + " -depth 8 rgb:- 2>/dev/null")
                == std::string(3, char(216));
        })) << "the canvas does not show\n"
            << program.Log();
    }

    void TearDown() override
    {
        fChildren.clear();
        fServer.Stop();
    }

    test::Child& Start(const std::vector<std::string>& arguments,
        std::vector<std::pair<std::string, std::string>> environment, const std::string& logName)
    {
        environment.emplace_back("DISPLAY", fServer.DisplayName());
        fChildren.push_back(
            std::make_unique<test::Child>(arguments, environment, fScratch.Path(), logName));
        return *fChildren.back();
    }

    std::string X(const std::string& command)
    {
        return test::RunWithDisplay(fServer.DisplayName(), command);
    }

    std::string FindWindow(const std::string& searchArguments)
    {
        const std::string ids
            = X("xdotool search --onlyvisible " + searchArguments + " 2>/dev/null");
        return ids.substr(0, ids.find('\n'));
    }

    // Presses on the canvas, holds, moves in small steps into the middle of
    // the target's window and drops there, as a user does.
    void DragIntoTarget()
    {
        const int fromX = fProgramGeometry.x + 101 + 250, fromY = fProgramGeometry.y + 25 + 250;
        const int toX = fDropX = fTargetGeometry.x + fTargetGeometry.width / 2;
        const int toY = fDropY = fTargetGeometry.y + fTargetGeometry.height / 2 + 40;
        std::string command = "xdotool mousemove " + std::to_string(fromX) + " "
            + std::to_string(fromY) + " sleep 0.2 mousedown 1 sleep 0.4";
        for (int step = 1; step <= 10; step++) {
            command += " mousemove " + std::to_string(fromX + (toX - fromX) * step / 10) + " "
                + std::to_string(fromY + (toY - fromY) * step / 10) + " sleep 0.065";
        }
        int status = -1;
        test::RunWithDisplay(fServer.DisplayName(), command + " sleep 0.4 mouseup 1", &status);
        ASSERT_EQ(status, 0) << command;
    }

    // The files in a folder, by name.
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Waits until the folder holds `count` whole pictures, answering the
    // target's question (once a second) if it asks one; what it holds then.
    std::vector<std::string> DropAndWaitForFiles(const std::string& folder, size_t count)
    {
        int polls = 0;
        static_cast<void>(WaitFor(
            [&] {
                // From the drop's place, where a menu shows.
                if (*GetParam().answer && polls++ % 10 == 5)
                    X("xdotool mousemove " + std::to_string(fDropX) + " " + std::to_string(fDropY)
                        + " " + GetParam().answer);
                const std::vector<std::string> names = Files(folder);
                return names.size() >= count
                    && std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                           return IsClearedCanvasTga(folder + "/" + name);
                       });
            },
            20000));
        return Files(folder);
    }

    test::XvfbServer fServer;
    test::ScratchFolder fScratch { "drop-target" };
    std::vector<std::unique_ptr<test::Child>> fChildren;
    test::Child* fProgram = nullptr;
    test::Child* fTargetProcess = nullptr;
    std::string fFolder;
    std::string fProgramWindow, fTargetWindow;
    test::WindowGeometry fProgramGeometry, fTargetGeometry;
    int fDropX = 0, fDropY = 0;
};

TEST_P(DropInto, TheDropGivesThePictureAndTheProgramsEndLeavesNothing)
{
    const DropTarget& target = GetParam();
    switch (target.shows) {
    case Shows::kFileInFolder:
    case Shows::kFileOfOurName: {
        // Two drops, two files, and the first stays as it was.
        ASSERT_NO_FATAL_FAILURE(DragIntoTarget());
        const std::vector<std::string> first = DropAndWaitForFiles(fFolder, 1);
        ASSERT_EQ(first.size(), 1u) << fTargetProcess->Log() << fProgram->Log();
        const std::string firstBytes = ReadAll(fFolder + "/" + first[0]);
        ASSERT_NO_FATAL_FAILURE(DragIntoTarget());
        const std::vector<std::string> both = DropAndWaitForFiles(fFolder, 2);
        ASSERT_EQ(both.size(), 2u) << fTargetProcess->Log() << fProgram->Log();
        EXPECT_TRUE(ReadAll(fFolder + "/" + first[0]) == firstBytes);
        if (target.shows == Shows::kFileInFolder) {
            EXPECT_EQ(
                both, (std::vector<std::string> { "Whirligram Bitmap", "Whirligram Bitmap 2" }));
        } else {
            for (const std::string& name : both) {
                EXPECT_EQ(name.rfind("Whirligram Bitmap ", 0), 0u) << name;
                EXPECT_EQ(name.substr(name.size() - 4), ".tga") << name;
            }
        }
        break;
    }
    case Shows::kOpenedPicture: {
        ASSERT_NO_FATAL_FAILURE(DragIntoTarget());
        EXPECT_TRUE(
            WaitFor([&] { return !FindWindow("--name 'Whirligram Bitmap .*tga'").empty(); }, 20000))
            << "no window shows the picture\n"
            << fTargetProcess->Log() << fProgram->Log();
        break;
    }
    case Shows::kChangedDrawing: {
        ASSERT_NO_FATAL_FAILURE(DragIntoTarget());
        const std::string names = "xdotool search --onlyvisible --class '^"
            + std::string(target.windowClass) + "$' getwindowname %@";
        EXPECT_TRUE(
            WaitFor([&] { return ("\n" + X(names)).find("\n*") != std::string::npos; }, 20000))
            << "the drawing did not change: " << X(names) << fTargetProcess->Log()
            << fProgram->Log();
        break;
    }
    case Shows::kDownload: {
        ASSERT_NO_FATAL_FAILURE(DragIntoTarget());
        const std::vector<std::string> files = DropAndWaitForFiles(fScratch / "home/Downloads", 1);
        ASSERT_EQ(files.size(), 1u) << fTargetProcess->Log() << fProgram->Log();
        EXPECT_EQ(files[0].rfind("Whirligram Bitmap ", 0), 0u) << files[0];
        break;
    }
    }

    // A target that reads the file late still finds it, until the program
    // ends; its end by the session's SIGTERM leaves nothing of ours behind.
    EXPECT_TRUE(fProgram->Running()) << fProgram->Log();
    kill(fProgram->Pid(), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return !fProgram->Running(); })) << fProgram->Log();
    EXPECT_EQ(Files(fScratch / "ours"), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(RealPrograms, DropInto, ::testing::ValuesIn(kTargets),
    [](const ::testing::TestParamInfo<DropTarget>& info) { return std::string(info.param.name); });

} // namespace

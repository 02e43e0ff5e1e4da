// The real program under a private X server next to a real file manager
// that speaks Direct Save: a drag from the canvas into the file manager's
// folder window leaves a TGA file there, and a second drop does not write
// over the first. Next to an image program, which takes only files: a drop
// opens the picture there. Also the icon the program's windows show.
#include "Child.h"
#include "CloseRequest.h"
#include "PngPixels.h"
#include "Scratch.h"
#include "storage/ResourcesOwnIcon.h"
#include "Wait.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

// Polls at the pace of the X tools the conditions start.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return test::Eventually(condition, timeoutMs, 50);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using test::Child;
using test::FindOnPath;

using Geometry = test::WindowGeometry;

// Runs the program and finds its main window on a fresh server.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.IsRunning()) << fServer.Error();
        char pattern[] = "/tmp/whirligram-drag-e2e-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        fScratch = pattern;
    }
    void TearDown() override
    {
        fChildren.clear();
        fServer.Stop();
        // After the children: nothing writes in the folder any more.
        if (const std::string why = test::RemoveTree(fScratch); !why.empty())
            std::fprintf(stderr, "could not remove the scratch folder %s\n", why.c_str());
    }

    std::string X(const std::string& command, int* status = nullptr)
    {
        return test::RunWithDisplay(fServer.DisplayName(), command, status);
    }

    // The first visible window that xdotool finds with these arguments.
    std::string FindWindow(const std::string& searchArguments)
    {
        std::string ids = X("xdotool search --onlyvisible " + searchArguments + " 2>/dev/null");
        return ids.substr(0, ids.find('\n'));
    }

    Geometry GeometryOf(const std::string& window)
    {
        return test::GeometryOfWindow(fServer.DisplayName(), window);
    }

    Child& Start(const std::vector<std::string>& arguments,
        std::vector<std::pair<std::string, std::string>> environment, const std::string& logName)
    {
        environment.emplace_back("DISPLAY", fServer.DisplayName());
        fChildren.push_back(std::make_unique<Child>(arguments, environment, fScratch, logName));
        return *fChildren.back();
    }

    // Starts the program and waits until its main window shows its canvas.
    void StartProgram()
    {
        // The files a drag hands out go to a runtime folder of the test's.
        fProgramRuntime = fScratch + "/program-runtime";
        fs::create_directory(fProgramRuntime);
        fs::permissions(fProgramRuntime, fs::perms::owner_all);
        Child& program = Start({ kProgram },
            { { "WHIRLIGRAM_DISPLAY", "" }, { "XDG_RUNTIME_DIR", fProgramRuntime } }, "whirligram");
        ASSERT_TRUE(WaitFor([&] {
            fProgramWindow = FindWindow("--name '^Whirligram v1.2$'");
            return !fProgramWindow.empty();
        })) << program.Log();
        fProgramGeometry = GeometryOf(fProgramWindow);
        // The canvas is ready for a press once it shows its grey.
        const int x = fProgramGeometry.x + 101 + 250, y = fProgramGeometry.y + 25 + 250;
        ASSERT_TRUE(WaitFor([&] {
            const std::string pixel = X("import -window root -crop 1x1+" + std::to_string(x) + "+"
                + std::to_string(y) + " -depth 8 rgb:- 2>/dev/null");
            return pixel.size() == 3 && pixel == std::string(3, char(216));
        })) << "the canvas does not show\n"
            << program.Log();
        fProgram = &program;
    }

    // Presses on the canvas, holds, drags to the screen point and drops.
    void DragFromCanvasTo(int toX, int toY)
    {
        const int fromX = fProgramGeometry.x + 101 + 250, fromY = fProgramGeometry.y + 25 + 250;
        std::string command = "xdotool mousemove " + std::to_string(fromX) + " "
            + std::to_string(fromY) + " sleep 0.2 mousedown 1 sleep 0.35";
        for (int step = 1; step <= 10; step++) {
            command += " mousemove " + std::to_string(fromX + (toX - fromX) * step / 10) + " "
                + std::to_string(fromY + (toY - fromY) * step / 10) + " sleep 0.065";
        }
        command += " sleep 0.5 mouseup 1";
        int status = -1;
        X(command, &status);
        ASSERT_EQ(status, 0) << command;
    }

    // The files in the program's private drag folders.
    std::vector<std::string> PrivateDragFiles()
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& folder : fs::directory_iterator(fProgramRuntime)) {
            if (folder.is_directory()) {
                for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
                    files.push_back(file.path().filename().string());
            }
        }
        return files;
    }

    test::XvfbServer fServer;
    std::string fScratch;
    std::string fProgramRuntime;
    std::vector<std::unique_ptr<Child>> fChildren;
    Child* fProgram = nullptr;
    std::string fProgramWindow;
    Geometry fProgramGeometry;
};

TEST_F(ProgramFixture, WindowsCarryTheProgramsNameAndEveryIconSizeOfTheExecutable)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Task bars and docks name the program by its class, and match it with
    // the desktop entry's StartupWMClass.
    EXPECT_NE(X("xprop -id " + fProgramWindow + " WM_CLASS")
                  .find("WM_CLASS(STRING) = \"whirligram\", \"Whirligram\""),
        std::string::npos);

    // As numbers: width, height, then one 0xAARRGGBB a pixel, for each size.
    std::string text = X("xprop -id " + fProgramWindow + " -f _NET_WM_ICON 32c _NET_WM_ICON");
    const size_t equals = text.find('=');
    ASSERT_NE(equals, std::string::npos) << text;
    std::vector<unsigned long> values;
    std::istringstream numbers(text.substr(equals + 1));
    std::string number;
    while (std::getline(numbers, number, ','))
        values.push_back(std::stoul(number));
    std::vector<int> sizes;
    for (size_t at = 0; at + 2 <= values.size();) {
        const size_t width = values[at], height = values[at + 1];
        ASSERT_EQ(width, height);
        ASSERT_LE(at + 2 + width * height, values.size()) << "a size cut short";
        // The mini and large icons from the executable's resources, the
        // larger one built into it from the drawn PNG.
        std::vector<uint32> icon;
        if (width == 48)
            ASSERT_TRUE(
                test::ReadPngPixels(WHIRLIGRAM_BINARY_DIR "/icons/whirligram-48.png", 48, icon));
        else
            ASSERT_EQ(platform::LoadIconFromFile(kProgram, icon, int(width)), B_OK) << width;
        int differing = 0;
        for (size_t i = 0; i < icon.size(); i++)
            differing += values[at + 2 + i] != icon[i];
        EXPECT_EQ(differing, 0) << width << " px";
        sizes.push_back(int(width));
        at += 2 + width * height;
    }
    EXPECT_EQ(sizes, (std::vector<int> { 16, 32, 48 }));
}

// A file manager that speaks Direct Save, as a user would start it.
struct FileManager {
    const char* executable;
    const char* windowClass;
    std::vector<std::string> (*arguments)(const std::string& folder);
};

const FileManager kThunar = { "thunar", "Thunar",
    [](const std::string& folder) { return std::vector<std::string> { folder }; } };
const FileManager kRox = { "rox", "Rox", [](const std::string& folder) {
                              return std::vector<std::string> { "-n", folder };
                          } };
const FileManager kPcmanfm = { "pcmanfm", "Pcmanfm",
    [](const std::string& folder) { return std::vector<std::string> { folder }; } };

// What a TGA file says about its image, checked against its length.
struct TgaImage {
    int type = 0, width = 0, height = 0, bitsPerPixel = 0;
    bool complete = false;
    bool allCanvasGrey = false; // every pixel is the grey of a cleared canvas
};

TgaImage ReadTga(const std::string& path)
{
    TgaImage image;
    const std::string bytes = ReadAll(path);
    if (bytes.size() < 18)
        return image;
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
    image.type = byte(2);
    image.width = byte(12) | byte(13) << 8;
    image.height = byte(14) | byte(15) << 8;
    image.bitsPerPixel = byte(16);
    const size_t pixels = size_t(image.width) * image.height * (image.bitsPerPixel / 8);
    image.complete = image.type == 2 && byte(1) == 0 && bytes.size() >= 18 + byte(0) + pixels;
    if (image.complete && image.bitsPerPixel >= 24) {
        image.allCanvasGrey = true;
        const size_t step = size_t(image.bitsPerPixel / 8);
        for (size_t at = 18 + byte(0); at + step <= 18 + byte(0) + pixels; at += step) {
            image.allCanvasGrey = image.allCanvasGrey && byte(at) == 216 && byte(at + 1) == 216
                && byte(at + 2) == 216;
        }
    }
    return image;
}

class DragToFileManager : public ProgramFixture,
                          public ::testing::WithParamInterface<const FileManager*> {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        const FileManager& manager = *GetParam();
        const std::string executable = FindOnPath(manager.executable);
        const std::string session = FindOnPath("dbus-run-session");
        if (executable.empty() || session.empty())
            GTEST_SKIP() << manager.executable << " or dbus-run-session is not installed";

        fFolder = fScratch + "/Drop Folder";
        for (const char* folder : { "home", "config", "cache", "data", "runtime" })
            fs::create_directory(fScratch + "/" + folder);
        fs::permissions(fScratch + "/runtime", fs::perms::owner_all);
        fs::create_directory(fFolder);

        // The file manager sees none of the user's settings, and its session
        // mounts nothing in the scratch folder: gvfs would otherwise serve a
        // FUSE folder under $XDG_RUNTIME_DIR that outlives the session.
        std::vector<std::string> arguments = { session, "--", executable };
        for (const std::string& argument : manager.arguments(fFolder))
            arguments.push_back(argument);
        Child& manager_process = Start(arguments,
            { { "HOME", fScratch + "/home" }, { "XDG_CONFIG_HOME", fScratch + "/config" },
                { "XDG_CACHE_HOME", fScratch + "/cache" }, { "XDG_DATA_HOME", fScratch + "/data" },
                { "XDG_RUNTIME_DIR", fScratch + "/runtime" }, { "NO_AT_BRIDGE", "1" },
                { "GIO_USE_VFS", "local" }, { "GVFS_DISABLE_FUSE", "1" },
                { "GIO_USE_VOLUME_MONITOR", "unix" } },
            manager.executable);
        const std::string search = std::string("--class ") + manager.windowClass;
        ASSERT_TRUE(WaitFor([&] {
            fManagerWindow = FindWindow(search);
            return !fManagerWindow.empty();
        })) << manager_process.Log();

        // Beside the program, not over it (no window manager: it maps at 0,0).
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        const int left = fProgramGeometry.x + fProgramGeometry.width + 20;
        X("xdotool windowmove " + fManagerWindow + " " + std::to_string(left) + " "
            + std::to_string(fProgramGeometry.y));
        ASSERT_TRUE(WaitFor([&] {
            fManagerGeometry = GeometryOf(fManagerWindow);
            return fManagerGeometry.x == left && fManagerGeometry.width > 0;
        })) << "the file manager's window did not move";
        // Raised above anything the file manager left at the origin.
        X("xdotool windowraise " + fProgramWindow);
    }

    // Drags into the file manager's folder view and drops there.
    void DragIntoFileManager()
    {
        const int screenRight = 1280 - 1;
        DragFromCanvasTo(
            std::min(fManagerGeometry.x + fManagerGeometry.width / 2, screenRight - 40),
            fManagerGeometry.y + fManagerGeometry.height / 2 + 40);
    }

    // Waits until a complete TGA file of that name is in the folder.
    TgaImage WaitForImage(const std::string& name)
    {
        // The caller reports what was there when the wait timed out.
        TgaImage image;
        static_cast<void>(WaitFor([&] {
            image = ReadTga(fFolder + "/" + name);
            return image.complete;
        }));
        return image;
    }

    std::string Listing()
    {
        std::string names;
        for (const fs::directory_entry& entry : fs::directory_iterator(fFolder))
            names += "\"" + entry.path().filename().string() + "\" ";
        return names;
    }

    std::string fFolder;
    std::string fManagerWindow;
    Geometry fManagerGeometry;
};

TEST_P(DragToFileManager, DropsWriteTgaFilesAndNeverOverAnExistingOne)
{
    ASSERT_NO_FATAL_FAILURE(DragIntoFileManager());
    TgaImage first = WaitForImage("Whirligram Bitmap");
    ASSERT_TRUE(first.complete) << "folder holds: " << Listing() << "\n" << fProgram->Log();
    EXPECT_EQ(first.width, 501);
    EXPECT_EQ(first.height, 504);
    EXPECT_TRUE(first.bitsPerPixel == 24 || first.bitsPerPixel == 32) << first.bitsPerPixel;
    EXPECT_TRUE(first.allCanvasGrey);

    const std::string firstPath = fFolder + "/Whirligram Bitmap";
    struct stat before;
    ASSERT_EQ(stat(firstPath.c_str(), &before), 0);
    const std::string firstBytes = ReadAll(firstPath);

    ASSERT_NO_FATAL_FAILURE(DragIntoFileManager());
    TgaImage second = WaitForImage("Whirligram Bitmap 2");
    ASSERT_TRUE(second.complete) << "folder holds: " << Listing() << "\n" << fProgram->Log();
    EXPECT_EQ(second.width, 501);
    EXPECT_EQ(second.height, 504);

    // The first file is the same file, untouched.
    struct stat after;
    ASSERT_EQ(stat(firstPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(ReadAll(firstPath) == firstBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()), 2)
        << Listing();
    EXPECT_TRUE(fProgram->Running()) << fProgram->Log();
}

INSTANTIATE_TEST_SUITE_P(RealFileManagers, DragToFileManager,
    ::testing::Values(&kThunar, &kRox, &kPcmanfm),
    [](const ::testing::TestParamInfo<const FileManager*>& info) {
        return std::string(info.param->windowClass);
    });

// An image program that opens a dropped file's URI: the image window it
// shows before any image is open takes drops.
class DragToImageProgram : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        const std::string gimp = FindOnPath("gimp");
        const std::string session = FindOnPath("dbus-run-session");
        if (gimp.empty() || session.empty())
            GTEST_SKIP() << "gimp or dbus-run-session is not installed";
        for (const char* folder : { "home", "config", "cache", "data", "runtime" })
            fs::create_directory(fScratch + "/" + folder);
        fs::permissions(fScratch + "/runtime", fs::perms::owner_all);
        Child& process = Start({ session, "--", gimp, "-n", "--no-splash" },
            { { "HOME", fScratch + "/home" }, { "XDG_CONFIG_HOME", fScratch + "/config" },
                { "XDG_CACHE_HOME", fScratch + "/cache" }, { "XDG_DATA_HOME", fScratch + "/data" },
                { "XDG_RUNTIME_DIR", fScratch + "/runtime" }, { "NO_AT_BRIDGE", "1" },
                { "GVFS_DISABLE_FUSE", "1" } },
            "gimp");
        fGimp = &process;
        // A first start builds its caches: it takes a while.
        ASSERT_TRUE(WaitFor(
            [&] {
                fGimpWindow = FindWindow("--class '^Gimp$'");
                return !fGimpWindow.empty();
            },
            90000))
            << process.Log();

        // Right of the program and under it, with its empty image area in
        // the clear (no window manager: it maps where it likes).
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        const int left = fProgramGeometry.x + fProgramGeometry.width - 140;
        X("xdotool windowmove " + fGimpWindow + " " + std::to_string(left) + " "
            + std::to_string(fProgramGeometry.y));
        ASSERT_TRUE(WaitFor([&] {
            fGimpGeometry = GeometryOf(fGimpWindow);
            return fGimpGeometry.x == left && fGimpGeometry.width > 0;
        })) << "the image program's window did not move";
        X("xdotool windowraise " + fProgramWindow);
    }

    // The title of the image program's window that shows an image of that
    // size, once there is one.
    std::string WaitForImageWindow(const std::string& size)
    {
        std::string title;
        // The caller sees a timeout as an empty title.
        (void)WaitFor(
            [&] {
                const std::string window = FindWindow("--name '" + size + "'");
                if (!window.empty())
                    title = X("xdotool getwindowname " + window);
                return !title.empty();
            },
            30000);
        return title;
    }

    Child* fGimp = nullptr;
    std::string fGimpWindow;
    Geometry fGimpGeometry;
};

TEST_F(DragToImageProgram, DropOpensThePictureAndItsFileLastsUntilTheProgramEnds)
{
    // The middle of the empty image area, right of the tool docks.
    const int toX = std::min(fGimpGeometry.x + fGimpGeometry.width / 2, 1280 - 60);
    const int toY = fGimpGeometry.y + fGimpGeometry.height / 2;
    ASSERT_NO_FATAL_FAILURE(DragFromCanvasTo(toX, toY));
    const std::string title = WaitForImageWindow("501x504");
    EXPECT_NE(title.find("501x504"), std::string::npos)
        << "no image window; the image program says:\n"
        << fGimp->Log() << "\nthe program says:\n"
        << fProgram->Log();
    EXPECT_NE(title.find("Whirligram Bitmap"), std::string::npos) << title;
    const std::vector<std::string> files = PrivateDragFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Whirligram Bitmap ", 0), 0u) << files[0];

    // Another drag, dropped nowhere, leaves the file for a target that reads
    // it late; the program's end takes the folder.
    ASSERT_NO_FATAL_FAILURE(DragFromCanvasTo(fProgramGeometry.x + 300, fProgramGeometry.y + 300));
    EXPECT_EQ(PrivateDragFiles(), files);
    EXPECT_TRUE(fProgram->Running()) << fProgram->Log();
    ASSERT_TRUE(e2e::SendCloseRequest(fServer.DisplayName(), std::stoul(fProgramWindow)));
    EXPECT_TRUE(WaitFor([&] { return !fProgram->Running(); }));
    EXPECT_TRUE(fs::is_empty(fProgramRuntime)) << fProgram->Log();
}

} // namespace

// The real program under a private X server next to a real file manager
// that speaks Direct Save: a drag from the canvas into the file manager's
// folder window leaves a TGA file there, and a second drop does not write
// over the first. Also the icon the program's windows show.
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

// The executable of that name on PATH, or "".
std::string FindOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program started in a process group of its own, so that it and every
// helper it starts end with it; output goes to a file in logFolder. An
// environment entry with an empty value removes that variable.
class Child {
public:
    Child(const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environment,
        const std::string& logFolder, const std::string& logName)
        : fLog(logFolder + "/" + logName + ".log")
    {
        // Everything the child needs is made before the fork.
        std::vector<std::string> entries;
        for (char** e = environ; *e; e++) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& [name, value] : environment)
                replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced)
                entries.push_back(entry);
        }
        for (const auto& [name, value] : environment) {
            if (!value.empty())
                entries.push_back(name + "=" + value);
        }
        std::vector<char*> envp, argv;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = arguments;
        for (std::string& argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int log = open(fLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);

        fPid = fork();
        if (fPid == 0) {
            setpgid(0, 0);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (fPid > 0)
            setpgid(fPid, fPid); // either side may be first
        close(log);
        close(null);
    }

    ~Child() { Stop(); }

    // Ends the whole group: politely, then for sure.
    void Stop()
    {
        if (fPid <= 0)
            return;
        kill(-fPid, SIGTERM);
        const bool ended = WaitFor([&] { return waitpid(fPid, nullptr, WNOHANG) == fPid; }, 3000);
        kill(-fPid, SIGKILL);
        if (!ended)
            waitpid(fPid, nullptr, 0);
        fPid = -1;
    }

    bool Running() { return fPid > 0 && waitpid(fPid, nullptr, WNOHANG) == 0; }
    std::string Log() const { return ReadAll(fLog); }

private:
    pid_t fPid = -1;
    std::string fLog;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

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
        Geometry geometry;
        std::istringstream lines(X("xdotool getwindowgeometry --shell " + window));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos || equals + 1 >= line.size())
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                geometry.x = value;
            else if (key == "Y")
                geometry.y = value;
            else if (key == "WIDTH")
                geometry.width = value;
            else if (key == "HEIGHT")
                geometry.height = value;
        }
        return geometry;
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
        Child& program = Start({ kProgram }, { { "WHIRLIGRAM_DISPLAY", "" } }, "whirligram");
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

    test::XvfbServer fServer;
    std::string fScratch;
    std::vector<std::unique_ptr<Child>> fChildren;
    Child* fProgram = nullptr;
    std::string fProgramWindow;
    Geometry fProgramGeometry;
};

TEST_F(ProgramFixture, WindowsShowTheIconTheExecutableCarries)
{
    std::vector<uint32> icon;
    ASSERT_EQ(platform::LoadIconFromFile(kProgram, icon, 32), B_OK);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // As numbers: width, height, then one 0xAARRGGBB a pixel.
    std::string text = X("xprop -id " + fProgramWindow + " -f _NET_WM_ICON 32c _NET_WM_ICON");
    const size_t equals = text.find('=');
    ASSERT_NE(equals, std::string::npos) << text;
    std::vector<unsigned long> values;
    std::istringstream numbers(text.substr(equals + 1));
    std::string number;
    while (std::getline(numbers, number, ','))
        values.push_back(std::stoul(number));
    ASSERT_EQ(values.size(), 2u + 32 * 32) << text.substr(0, 200);
    EXPECT_EQ(values[0], 32u);
    EXPECT_EQ(values[1], 32u);
    int differing = 0;
    for (size_t i = 0; i < icon.size(); i++)
        differing += values[2 + i] != icon[i];
    EXPECT_EQ(differing, 0);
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

// What a TGA file says about its image, checked against its length.
struct TgaImage {
    int type = 0, width = 0, height = 0, bitsPerPixel = 0;
    bool complete = false;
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
                { "GVFS_DISABLE_FUSE", "1" }, { "GIO_USE_VOLUME_MONITOR", "unix" } },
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

    // Presses on the canvas, holds, drags into the file manager's folder
    // view and drops there.
    void DragIntoFileManager()
    {
        const int fromX = fProgramGeometry.x + 101 + 250, fromY = fProgramGeometry.y + 25 + 250;
        const int screenRight = 1280 - 1;
        const int toX = std::min(fManagerGeometry.x + fManagerGeometry.width / 2, screenRight - 40);
        const int toY = fManagerGeometry.y + fManagerGeometry.height / 2 + 40;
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

INSTANTIATE_TEST_SUITE_P(RealFileManagers, DragToFileManager, ::testing::Values(&kThunar, &kRox),
    [](const ::testing::TestParamInfo<const FileManager*>& info) {
        return std::string(info.param->windowClass);
    });

} // namespace

// A private X server for one test.
//
// XvfbServer starts Xvfb on the first free display number from :90 up, well
// away from the numbers of a user's own sessions; a number another test's
// server took at the same moment is passed over for the next one. It stops
// the server again when it goes out of scope. It does not touch the DISPLAY
// variable: a test passes DisplayName() to whatever it starts, or calls
// ExportDisplay() when the code under test reads DISPLAY itself.
//
// Not thread-safe: create, query and destroy it from one thread (the test's).
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

class XvfbServer {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        int depth = 24;
        // Extra arguments for Xvfb, such as "-extension" "MIT-SHM".
        std::string extraArguments;
        // How long to wait for the server to accept connections.
        int startTimeoutMs = 15000;
        // The server ends by itself when its last client goes, so that one
        // kept for a whole process (and never stopped) does not outlive it.
        bool endWithLastClient = false;
    };

    XvfbServer();
    explicit XvfbServer(const Options& options);
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True once the server accepts connections.
    bool IsRunning() const { return fPid > 0 && !fDisplayName.empty(); }
    // Why the server could not be started, with the end of its log.
    const std::string& Error() const { return fError; }
    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return fDisplayName; }
    pid_t Pid() const { return fPid; }

    // Sets DISPLAY of this process to the server (and returns the old value,
    // restored when the server stops).
    void ExportDisplay();

    // Stops the server; called by the destructor.
    void Stop();

private:
    enum class Outcome { kStarted, kNumberTaken, kFailed };
    void Start(const Options& options);
    Outcome TryStart(const Options& options, int display);

    pid_t fPid = -1;
    std::string fDisplayName;
    std::string fError;
    std::string fLogPath;
    bool fExported = false;
    bool fHadDisplay = false;
    std::string fOldDisplay;
};

// Runs a shell command with DISPLAY set to the given display and returns its
// standard output; *status receives the exit status (-1 when it could not run).
std::string RunWithDisplay(
    const std::string& display, const std::string& command, int* status = nullptr);

// Starts the program at `executable` on the display with `home` as its home
// folder and its standard output and error in home/.out and home/.err, as a
// user's session would (no in-memory display, the screen's own scale).
// Returns its process id, -1 when it could not be started. With oneCore it
// may run on one core only (see KeepToOneCore).
pid_t StartProgramInHome(const std::string& executable, const std::string& display,
    const std::string& home, bool oneCore = false);
// Lets the calling process run on the first core of its affinity mask only,
// as taskset would: for a program started by a test that clicks into a long
// drawing at a person's pace, since on every core the longest drawing ends
// before a second click can reach it. False when the mask cannot be set.
bool KeepToOneCore();
// Ends a program started so (a pid of -1 is none) and removes its home.
void EndProgramInHome(pid_t pid, const std::string& home);

// Where a window is on the screen and its size, as xdotool reports them;
// all zero when it cannot tell.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry GeometryOfWindow(const std::string& display, const std::string& window);

// Waits until ImageMagick reads the image file at path as `expected`
// (format, width and height, as "PNG 501 x 504"), for a file that another
// process is writing. False on timeout, with what it last read in *last.
[[nodiscard]] bool WaitForImageFile(
    const std::string& path, const std::string& expected, std::string* last, int timeoutMs = 10000);

} // namespace test

/*
 * Runs a private Xvfb process for a test, plus helpers that start programs on a display and look
 * at the results. Construction tries display numbers in turn; each attempt spawns the server with
 * a pipe and waits until it reports its number there. The process id and display name together
 * mean "running", and stopping clears both. The free functions share no state with the class: they
 * take the display as a string and work through the shell, fork or the scheduler.
 */
#include "Xvfb.h"

#include "Scratch.h"
#include "Wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace test {

namespace {

// The fd number the server writes its display number to, in the child.
constexpr int kDisplayFdInChild = 9;

// The display numbers the tests' servers take: far above those a desktop
// session uses (:0, :1, and a few more for remote or nested sessions), so
// that a test never lands on, or clashes with, a user's display.
constexpr int kFirstDisplay = 90;
constexpr int kDisplayCount = 400;

// A file that cannot be opened gives an empty string.
std::string ReadTail(const std::string& path, size_t maxBytes = 2000)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > maxBytes)
        text = text.substr(text.size() - maxBytes);
    return text;
}

// Steady time, so that setting the system clock neither shortens nor stretches a deadline.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

XvfbServer::XvfbServer()
    : XvfbServer(Options())
{
}

XvfbServer::XvfbServer(const Options& options)
{
    Start(options);
}

XvfbServer::~XvfbServer()
{
    Stop();
}

void XvfbServer::Start(const Options& options)
{
    // Tries :90 to :489. Only a taken number moves on to the next; success and any other failure
    // both end the search, the latter leaving its reason in fError.
    for (int display = kFirstDisplay; display < kFirstDisplay + kDisplayCount; display++) {
        // A lock file says that a server has the number; one left by a
        // server that died is passed over too, at the cost of a number.
        if (access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0)
            continue;
        if (TryStart(options, display) != Outcome::kNumberTaken)
            return;
    }
    fError = "no free display number from :" + std::to_string(kFirstDisplay)
        + " to :" + std::to_string(kFirstDisplay + kDisplayCount - 1) + "\n" + fError;
}

// Starts the server on one display number; says when another server took
// that number first (they may be starting at the same moment).
XvfbServer::Outcome XvfbServer::TryStart(const Options& options, int display)
{
    // Together with the process id this gives each attempt a log name of its own, even with
    // several servers in one process.
    static std::atomic<int> serial { 0 };
    fError.clear();
    fLogPath = "/tmp/whirligram-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(serial++)
        + ".log";

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fError = std::string("pipe: ") + strerror(errno);
        return Outcome::kFailed;
    }

    // With the default options this is "1280x1024x24".
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x"
        + std::to_string(options.depth);
    std::vector<std::string> args = { "Xvfb", ":" + std::to_string(display), "-displayfd",
        std::to_string(kDisplayFdInChild), "-screen", "0", screen, "-nolisten", "tcp",
        options.endWithLastClient ? "-terminate" : "-noreset" };
    std::istringstream extra(options.extraArguments);
    for (std::string word; extra >> word;)
        args.push_back(word);
    // These pointers lead into the strings of args, so args must be complete first: a later
    // push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto a different number clears close-on-exec; when the pipe end
    // already has that number, move it away first.
    int writeEnd = fds[1];
    // Takes the lowest free descriptor from 10 up. fds[1] follows it, so the one close after the
    // spawn still closes the parent's write end.
    if (writeEnd == kDisplayFdInChild) {
        writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, kDisplayFdInChild + 1);
        close(fds[1]);
        fds[1] = writeEnd;
    }
    posix_spawn_file_actions_adddup2(&actions, writeEnd, kDisplayFdInChild);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, fLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must come after the open of descriptor 1, so that errors land in the same log as the output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end; otherwise the read below would never see
    // end of file when the server dies, and the wait would run to its full timeout.
    close(fds[1]);
    // posix_spawnp returns the error number itself, hence strerror(spawned) and not errno.
    if (spawned != 0) {
        close(fds[0]);
        fError = std::string("cannot start Xvfb: ") + strerror(spawned);
        unlink(fLogPath.c_str());
        fLogPath.clear();
        return Outcome::kFailed;
    }
    fPid = pid;

    // The server writes "N\n" once it accepts connections.
    std::string number;
    int64_t deadline = NowMs() + options.startTimeoutMs;
    while (true) {
        int64_t left = deadline - NowMs();
        if (left <= 0) {
            fError = "Xvfb did not come up in time";
            break;
        }
        pollfd p = { fds[0], POLLIN, 0 };
        int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // Nothing is ready yet; the check at the top of the loop decides whether time is up.
        if (ready <= 0)
            continue;
        char buffer[32];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            fError = "Xvfb exited before it was ready";
            break;
        }
        // The number may arrive in pieces, so reading goes on until the newline is there.
        number.append(buffer, size_t(got));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);

    size_t end = number.find('\n');
    // No newline means a timeout or an early exit, and a newline at position 0 means no number.
    // The log is read before Stop(), which deletes it. Its text then tells a lost race for the
    // number, which lets Start() try the next one, from a failure that ends the search.
    if (end == std::string::npos || end == 0) {
        const std::string log = ReadTail(fLogPath);
        fError += "\n" + log;
        Stop();
        unlink(fLogPath.c_str());
        fLogPath.clear();
        return log.find("listening sockets") != std::string::npos
                || log.find("already active") != std::string::npos
            ? Outcome::kNumberTaken
            : Outcome::kFailed;
    }
    // "90\n" becomes ":90". From here on IsRunning() is true.
    fDisplayName = ":" + number.substr(0, end);
    // The log is read only when the server fails to come up; a server that
    // runs writes on into the unlinked file, so that one kept for the whole
    // process (and never stopped) leaves nothing behind.
    unlink(fLogPath.c_str());
    fLogPath.clear();
    return Outcome::kStarted;
}

void XvfbServer::ExportDisplay()
{
    if (!IsRunning())
        return;
    // Only the first call saves the old value; a second one would otherwise record this server's
    // own display as the one to restore. The copy is needed because setenv may invalidate what
    // getenv returned.
    if (!fExported) {
        const char* old = getenv("DISPLAY");
        fHadDisplay = old != nullptr;
        fOldDisplay = old ? old : "";
        fExported = true;
    }
    setenv("DISPLAY", fDisplayName.c_str(), 1);
    // In a Wayland session the code under test would choose the compositor.
    unsetenv("WAYLAND_DISPLAY");
}

// Each part resets the state it acts on, so a second call, such as the destructor's after an
// explicit one, finds nothing left to do.
void XvfbServer::Stop()
{
    if (fExported) {
        if (fHadDisplay)
            setenv("DISPLAY", fOldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        fExported = false;
    }
    if (fPid > 0) {
        kill(fPid, SIGTERM);
        // The server gets five seconds to end by itself, checked every 10 ms; after that SIGKILL
        // makes the blocking waitpid return soon. Both ways reap the child, so no zombie stays.
        int64_t deadline = NowMs() + 5000;
        while (true) {
            int status;
            pid_t done = waitpid(fPid, &status, WNOHANG);
            // An error other than an interruption means there is no such child to wait for, so
            // polling on would be pointless.
            if (done == fPid || (done < 0 && errno != EINTR))
                break;
            if (NowMs() > deadline) {
                kill(fPid, SIGKILL);
                waitpid(fPid, &status, 0);
                break;
            }
            usleep(10000);
        }
        fPid = -1;
    }
    fDisplayName.clear();
    if (!fLogPath.empty()) {
        unlink(fLogPath.c_str());
        fLogPath.clear();
    }
}

std::string RunWithDisplay(const std::string& display, const std::string& command, int* status)
{
    std::string full = "DISPLAY=" + display + " " + command;
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return {};
    }
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    // The output has been read to its end by now, so the command cannot block on a full pipe while
    // pclose waits for it. An exit code of 3 is reported as 3, an end by signal as -1.
    int result = pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

WindowGeometry GeometryOfWindow(const std::string& display, const std::string& window)
{
    WindowGeometry geometry;
    std::istringstream lines(
        RunWithDisplay(display, "xdotool getwindowgeometry --shell " + window));
    std::string line;
    while (std::getline(lines, line)) {
        // "WIDTH=501" splits at index 5 into the key WIDTH and the value 501. Lines without a
        // value and other keys are skipped, which leaves zeros when the command prints nothing
        // useful.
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

bool WaitForImageFile(
    const std::string& path, const std::string& expected, std::string* last, int timeoutMs)
{
    // Each poll overwrites *last, so last must not be null; after a timeout it holds the latest
    // output. A matching text counts only if the command also succeeded.
    return Eventually(
        [&] {
            int status = -1;
            *last = RunWithDisplay(
                "", "identify -format '%m %w x %h' '" + path + "' 2>/dev/null", &status);
            return status == 0 && *last == expected;
        },
        timeoutMs, 50);
}

bool KeepToOneCore()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return false;
    // With cores 2 and 3 allowed, the new mask holds core 2 alone. Picking from the present mask
    // keeps within what the process was already allowed.
    for (int core = 0; core < CPU_SETSIZE; core++) {
        if (CPU_ISSET(core, &cores)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(core, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0;
        }
    }
    return false;
}

pid_t StartProgramInHome(const std::string& executable, const std::string& display,
    const std::string& home, bool oneCore)
{
    const pid_t pid = fork();
    // The child leaves through _exit, so that it neither flushes stdio buffers copied from the
    // test nor runs the test's exit handlers. Status 126 means the preparation failed, 127 that
    // the program could not be executed. The core limit set here survives execl.
    if (pid == 0) {
        if (oneCore && !KeepToOneCore())
            _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("WHIRLIGRAM_DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("WHIRLIGRAM_SCALE");
        // The home folder must exist already, since opening these files does not create it.
        if (!freopen((home + "/.out").c_str(), "w", stdout)
            || !freopen((home + "/.err").c_str(), "w", stderr))
            _exit(126);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void EndProgramInHome(pid_t pid, const std::string& home)
{
    // The guard matters: kill with -1 would signal every process the user may signal. Reaping
    // before the removal ensures that the program no longer writes into the folder being deleted.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!home.empty())
        RemoveTree(home);
}

} // namespace test

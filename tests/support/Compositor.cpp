/*
 * Starts a headless sway or weston in a temporary runtime folder, waits until its sockets appear,
 * and runs shell commands against it. The constructor reports failure through fError and an empty
 * fSocket instead of throwing, so callers check IsRunning() first. Environment() turns the folder
 * and socket into variables, Run() puts them before a command, and Shot() builds on Run() and
 * ParsePpm() to get pixels. The process ids decide what Kill() still has to end, and the
 * destructor calls it before it removes the folder.
 */
#include "Compositor.h"

#include "Child.h"
#include "Scratch.h"
#include "Wait.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace test {

namespace {

// The unprivileged user the compositor runs as when the tests run as root.
constexpr uid_t kNobody = 65534;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The socket the compositor made in its runtime folder ("" while none).
std::string SocketIn(const std::string& folder)
{
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The dot test skips the lock file beside the socket: "wayland-1" is taken,
            // "wayland-1.lock" is not.
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                found = name;
        }
        closedir(dir);
    }
    return found;
}

// A word for sh -c, in single quotes.
std::string Quoted(const std::string& text)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Gives the full path, as SWAYSOCK needs, where SocketIn gives a bare name that clients look up in
// XDG_RUNTIME_DIR.
std::string SwaySocketIn(const std::string& folder)
{
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind("sway-ipc.", 0) == 0)
                found = folder + "/" + name;
        }
        closedir(dir);
    }
    return found;
}

} // namespace

Screenshot ParsePpm(const std::string& ppm)
{
    Screenshot shot;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could eat
    // pixel bytes that happen to look like spaces.
    in.get();
    // The limits are checked before the allocation, so a garbled header asks for at most 16384 *
    // 16384 * 3 bytes, about 805 MB.
    if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0
        || shot.width > 16384 || shot.height > 16384)
        return Screenshot();
    shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    // Fewer bytes than the header promises set the fail bit, so a truncated image counts as
    // invalid. A 2x1 image needs 6.
    if (!in)
        return Screenshot();
    return shot;
}

std::string Compositor::MissingProgram(Kind kind)
{
    // Weston needs convert because its screenshot arrives as PNG, while ParsePpm reads only PPM.
    const std::vector<std::string> needed = kind == Kind::kSway
        ? std::vector<std::string> { "sway", "swaymsg", "grim", "wtype", "wl-copy", "wl-paste" }
        : std::vector<std::string> { "weston", "weston-screenshooter", "convert" };
    for (const std::string& name : needed)
        if (FindOnPath(name).empty())
            return name + " is not installed";
    return "";
}

Compositor::Compositor(const Options& options)
    : fKind(options.kind)
{
    char pattern[] = "/tmp/whirligram-wayland-XXXXXX";
    if (!mkdtemp(pattern)) {
        fError = "cannot make a runtime folder";
        return;
    }
    fRuntime = pattern;
    // mkdtemp makes the folder with mode 0700, so the unprivileged user could not even enter it
    // without the change of owner.
    const bool root = geteuid() == 0;
    if (root && chown(fRuntime.c_str(), kNobody, kNobody) != 0) {
        fError = "cannot give the runtime folder to the unprivileged user";
        return;
    }
    // The configuration and the log live beside the runtime folder's
    // content, readable by the compositor's user.
    const std::string config = fRuntime + "/config";
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    std::vector<std::string> arguments;
    if (fKind == Kind::kSway) {
        std::ofstream out(config);
        out << "output HEADLESS-1 resolution " << size << " position 0 0 scale " << options.scale
            << "\n"
            << "xwayland disable\n"
            << "focus_follows_mouse no\n"
            // No frame around floating windows: their content sits where
            // the tree says they are.
            << "default_floating_border none\n"
            << "default_border none\n";
        arguments = { FindOnPath("sway"), "-c", config };
    } else {
        std::ofstream out(config);
        out << "[core]\nidle-time=0\n";
        arguments = { FindOnPath("weston"), "--backend=headless-backend.so", "--use-pixman",
            "--width=" + std::to_string(options.width),
            "--height=" + std::to_string(options.height),
            "--scale=" + std::to_string(options.scale), "--socket=wayland-test", "--debug",
            "--config=" + config };
    }
    if (root && chown(config.c_str(), kNobody, kNobody) != 0) {
        fError = "cannot give the configuration to the unprivileged user";
        return;
    }

    // This is the compositor's whole environment; nothing is inherited from the test, so a desktop
    // session around it has no influence.
    std::vector<std::string> environment = { "PATH=/usr/local/bin:/usr/bin:/bin",
        "XDG_RUNTIME_DIR=" + fRuntime, "HOME=" + fRuntime, "WLR_BACKENDS=headless",
        "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "XDG_CONFIG_HOME=" + fRuntime };
    // These arrays point into the strings above, which must not change or go away before the exec.
    // They are built before the fork, so the child only makes system calls.
    std::vector<char*> envp, argv;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The log is a sibling of the runtime folder, not inside it, so RemoveTree would not delete
    // it; the constructor does that itself.
    const std::string logPath = fRuntime + ".log";
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    fPid = fork();
    if (fPid == 0) {
        // The child leads its own process group, so that Kill() reaches the helpers it starts as
        // well.
        setpgid(0, 0);
        // The copies made by dup2 lose the close-on-exec flag, so only the standard streams
        // survive the exec.
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        if (chdir(fRuntime.c_str()) != 0)
            _exit(126);
        // The order matters: after setuid the process no longer has the right to change its
        // groups.
        if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Done in parent and child alike, so the group exists whichever runs first and a later
    // kill(-fPid) finds it.
    if (fPid > 0)
        setpgid(fPid, fPid);
    close(log);
    close(null);
    if (fPid < 0) {
        fError = "cannot fork";
        return;
    }
    const bool started = Eventually(
        [&] {
            // An early exit ends the wait at once instead of using up the timeout. The child is
            // reaped here, so fPid becomes -1 and Kill() leaves that number alone.
            if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
                fPid = -1;
                return true;
            }
            fSocket = SocketIn(fRuntime);
            // Sway is ready only when its IPC socket exists too; otherwise Environment() could
            // hand out an empty SWAYSOCK.
            return !fSocket.empty() && (fKind != Kind::kSway || !SwaySocketIn(fRuntime).empty());
        },
        15000, 20);
    // After a timeout the process may still run. fPid then stays set so that the destructor ends
    // it, while the empty fSocket makes IsRunning() false.
    if (!started || fPid < 0) {
        fSocket.clear();
        fError = "the compositor did not start: " + ReadWhole(logPath);
    }
    // A running compositor keeps writing to the unlinked file, whose space is freed when it exits.
    std::remove(logPath.c_str());
    if (IsRunning() && !options.pointerProgram.empty())
        StartPointer(options.pointerProgram);
}

// Blocks until the program prints its first output or exits. On failure it clears fSocket, so the
// whole compositor counts as not running.
void Compositor::StartPointer(const std::string& program)
{
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> environment
        = { "XDG_RUNTIME_DIR=" + fRuntime, "WAYLAND_DISPLAY=" + fSocket };
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    fPointerPid = fork();
    if (fPointerPid == 0) {
        dup2(output[1], 1);
        execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
        _exit(127);
    }
    // With the parent's write end closed, a program that dies early gives end of file instead of a
    // read that never returns.
    close(output[1]);
    char said[16] = {};
    // One byte is held back so that the zeroed buffer stays a terminated string.
    const ssize_t n = read(output[0], said, sizeof said - 1);
    close(output[0]);
    if (n <= 0 || std::string(said).rfind("ready", 0) != 0) {
        fSocket.clear();
        fError = "the seat got no pointer from " + program;
    }
}

Compositor::~Compositor()
{
    Kill();
    if (!fRuntime.empty())
        RemoveTree(fRuntime);
}

void Compositor::Kill()
{
    // The pointer program was not given a group of its own, so it is killed by its own id.
    if (fPointerPid > 0) {
        kill(fPointerPid, SIGKILL);
        waitpid(fPointerPid, nullptr, 0);
        fPointerPid = -1;
    }
    // Makes a second call harmless, and keeps -1 out of the next line, where kill(-fPid) would
    // become kill(1).
    if (fPid <= 0)
        return;
    kill(-fPid, SIGKILL);
    // Reaping leaves no zombie and guarantees that the process is gone when Kill() returns.
    waitpid(fPid, nullptr, 0);
    fPid = -1;
}

std::vector<std::pair<std::string, std::string>> Compositor::Environment() const
{
    // Empty values follow the convention of Child, where they remove the variable.
    std::vector<std::pair<std::string, std::string>> environment = {
        { "XDG_RUNTIME_DIR", fRuntime },
        { "WAYLAND_DISPLAY", fSocket },
        { "DISPLAY", "" },
        { "WHIRLIGRAM_DISPLAY", "" },
        { "WHIRLIGRAM_SCALE", "" },
    };
    if (fKind == Kind::kSway)
        environment.push_back({ "SWAYSOCK", SwaySocketIn(fRuntime) });
    return environment;
}

std::string Compositor::Run(const std::string& command, int* status) const
{
    std::string prefix = "env -u DISPLAY";
    for (const auto& [name, value] : Environment()) {
        if (!value.empty())
            prefix += " " + name + "=" + Quoted(value);
    }
    // The command is quoted once for the shell popen starts and is then interpreted by the inner
    // sh, which sees the variables set by env.
    FILE* pipe = popen((prefix + " sh -c " + Quoted(command)).c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return "";
    }
    std::string output;
    char buffer[65536];
    size_t n;
    // Appending by count keeps zero bytes, which the binary images read by Shot() contain.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int result = pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

Screenshot Compositor::Shot() const
{
    int status = -1;
    if (fKind == Kind::kSway) {
        const std::string ppm = Run("grim -t ppm -", &status);
        return status == 0 ? ParsePpm(ppm) : Screenshot();
    }
    // weston's screenshooter writes a PNG into the folder it runs in.
    const std::string ppm = Run("cd \"$XDG_RUNTIME_DIR\" && rm -f wayland-screenshot-*.png"
                                " && weston-screenshooter >/dev/null 2>&1"
                                " && convert wayland-screenshot-*.png -depth 8 ppm:-",
        &status);
    return status == 0 ? ParsePpm(ppm) : Screenshot();
}

} // namespace test

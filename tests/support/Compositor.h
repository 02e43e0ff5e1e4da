// A private Wayland compositor for one test: sway or weston on its headless
// backend, with a runtime folder of its own.
//
// Both refuse to run as root (sway) or want a user's runtime folder, so a
// test run as root starts them as the unprivileged user 65534 with a
// runtime folder that user owns; the test itself, as root, still reaches
// the socket. Programs a test starts get Environment() (XDG_RUNTIME_DIR,
// WAYLAND_DISPLAY, SWAYSOCK, no DISPLAY).
//
// Not thread-safe: create, query and destroy it from one thread (the test's).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace test {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Valid() const { return width > 0 && height > 0; }
    const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A binary PPM (P6, 8 bits) as a screenshot; invalid when it is not one.
Screenshot ParsePpm(const std::string& ppm);

class Compositor {
public:
    enum class Kind { kSway, kWeston };
    // The output's size in pixels and its scale.
    struct Options {
        Kind kind = Kind::kSway;
        int scale = 1;
        int width = 1280, height = 1024;
        // A program that gives the seat a pointer and prints "ready" (sway
        // on its headless backend has no input devices of its own).
        std::string pointerProgram;
    };

    explicit Compositor(const Options& options);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Why the test cannot run: a program it needs is missing ("" when all
    // are there). Checked before anything starts.
    static std::string MissingProgram(Kind kind);

    bool IsRunning() const { return fPid > 0 && !fSocket.empty(); }
    const std::string& Error() const { return fError; }
    pid_t Pid() const { return fPid; }
    const std::string& RuntimeFolder() const { return fRuntime; }
    std::vector<std::pair<std::string, std::string>> Environment() const;

    // Runs a shell command in the compositor's environment; its standard
    // output, and its exit status in *status (-1 when it could not run).
    std::string Run(const std::string& command, int* status = nullptr) const;
    // The whole output, through grim (sway) or weston's screenshooter.
    Screenshot Shot() const;

    // Ends the compositor at once, as a crash would.
    void Kill();

private:
    void StartPointer(const std::string& program);

    Kind fKind;
    pid_t fPid = -1;
    pid_t fPointerPid = -1;
    std::string fRuntime;
    std::string fSocket;
    std::string fError;
};

} // namespace test

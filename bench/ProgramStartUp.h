// Timing the real program's start-up on an X server the benchmark watches:
// from its start until a window of it is mapped. Shared by the start-up
// benchmarks.
#pragma once

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// This process's environment without the variables named by prefixes
// ("HOME="), with extra added.
inline std::vector<std::string> Environment(
    const std::vector<std::string>& dropped, const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        bool drop = false;
        for (const std::string& prefix : dropped)
            drop = drop || entry.rfind(prefix, 0) == 0;
        if (!drop)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// Starts program with its output thrown away; its pid, or -1.
inline pid_t Spawn(const std::string& program, std::vector<std::string> arguments,
    std::vector<std::string> environment)
{
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error
        = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for the next window mapped on the screen; false after timeoutMs.
inline bool WaitForMap(Display* display, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                return true;
        }
        usleep(200);
    }
    return false;
}

// Milliseconds from the program's start until its main window is mapped,
// or -1; the program is left lingerMs more (for work that follows the
// mapping) before it is ended.
inline double StartUp(Display* display, const std::string& program,
    const std::vector<std::string>& environment, int lingerMs = 0)
{
    XSync(display, True); // forget what came before
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(program, {}, environment);
    if (pid <= 0)
        return -1;
    const bool mapped = WaitForMap(display, 10000);
    const double elapsed = Milliseconds(std::chrono::steady_clock::now() - start);
    if (lingerMs > 0)
        usleep(useconds_t(lingerMs) * 1000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return mapped ? elapsed : -1;
}

} // namespace bench

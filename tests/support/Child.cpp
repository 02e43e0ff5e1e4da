/*
 * Runs a program as a child process in a process group of its own, with its output collected in a
 * log file. The constructor prepares arguments and environment, forks and executes; Stop, which
 * the destructor also calls, ends the whole group and reaps the child. The log can be read while
 * the child runs or afterwards. A separate helper looks a program up on PATH.
 */
#include "Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test {

Child::Child(const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const std::string& logFolder, const std::string& logName)
    : fLog(logFolder + "/" + logName + ".log")
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> entries;
    // Variables that the caller names are dropped here and added again below only if their value
    // is not empty, so an empty value unsets one.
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
    // These pointers lead into the strings, so `entries` must not change from here on.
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
        // Reached only if execve fails. _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    if (fPid > 0)
        setpgid(fPid, fPid); // either side may be first
    close(log);
    close(null);
}

Child::~Child()
{
    Stop();
}

void Child::Stop()
{
    if (fPid <= 0)
        return;
    kill(-fPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool ended = false;
    while (!(ended = waitpid(fPid, nullptr, WNOHANG) == fPid)
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Sent even if the child has ended, since others in its group may still run.
    kill(-fPid, SIGKILL);
    if (!ended)
        waitpid(fPid, nullptr, 0);
    fPid = -1;
}

bool Child::Running()
{
    return fPid > 0 && waitpid(fPid, nullptr, WNOHANG) == 0;
}

std::string Child::Log() const
{
    std::ifstream in(fLog, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FindOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry means the current folder.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

} // namespace test

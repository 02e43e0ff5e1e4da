// A program a test starts beside the one under test (a file manager, a
// window manager, a message bus), in a process group of its own so that it
// and every helper it starts end with it; nothing outlives the test.
//
// Output goes to logFolder/logName.log. An environment entry with an empty
// value removes that variable; the others replace or add theirs.
//
// Not thread-safe: the test's thread makes, queries and stops it.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace test {

class Child {
public:
    Child(const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environment,
        const std::string& logFolder, const std::string& logName);
    ~Child();

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Ends the whole group: politely, then, after three seconds, for sure.
    void Stop();
    bool Running();
    pid_t Pid() const { return fPid; }
    std::string Log() const;

private:
    pid_t fPid = -1;
    std::string fLog;
};

// The executable of that name on PATH, or "".
std::string FindOnPath(const std::string& name);

} // namespace test

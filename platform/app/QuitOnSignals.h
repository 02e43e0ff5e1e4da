// Ends the program as a quit does when the session or the user asks it to
// stop with SIGTERM, SIGHUP or SIGINT: each such signal posts
// B_QUIT_REQUESTED to the application, whose windows then close as they
// would at a click of Quit (a save under way finishes first, the display's
// private folders go). Without it the signal's default action would end the
// process on the spot and leave them behind.
//
// Owned by the application object that is be_app; made in its constructor,
// gone before it. The handlers only write a byte into a pipe; a thread of
// its own reads it and posts the request. The handlers that were there
// before come back with the destructor.
#pragma once

#include <csignal>
#include <thread>

class BLooper;

namespace platform {

class QuitOnSignals {
public:
    explicit QuitOnSignals(BLooper* application);
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void Watch();

    BLooper* fApplication;
    int fPipe[2] = { -1, -1 };
    std::thread fWatcher;
    struct sigaction fBefore[3] {};
    bool fInstalled = false;
};

} // namespace platform

#include "app/QuitOnSignals.h"

#include <AppDefs.h>
#include <Looper.h>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };
constexpr char kQuit = 'q';
constexpr char kStop = 's';

// The pipe's write end, for the handler (which may run in any thread).
volatile sig_atomic_t gWriteEnd = -1;

extern "C" void PostQuit(int /*signal*/)
{
    const int saved = errno;
    const char byte = kQuit;
    // A full pipe already holds a request: this one may go.
    if (gWriteEnd >= 0 && write(gWriteEnd, &byte, 1) < 0) {
        // Nothing to do from a signal handler.
    }
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals(BLooper* application)
    : fApplication(application)
{
    if (pipe2(fPipe, O_CLOEXEC) != 0)
        return;
    fcntl(fPipe[1], F_SETFL, O_NONBLOCK);
    fWatcher = std::thread([this] { Watch(); });
    gWriteEnd = fPipe[1];
    struct sigaction action { };
    action.sa_handler = PostQuit;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); i++)
        sigaction(kSignals[i], &action, &fBefore[i]);
    fInstalled = true;
}

QuitOnSignals::~QuitOnSignals()
{
    if (fInstalled) {
        for (size_t i = 0; i < std::size(kSignals); i++)
            sigaction(kSignals[i], &fBefore[i], nullptr);
    }
    gWriteEnd = -1;
    if (fWatcher.joinable()) {
        const char byte = kStop;
        // The write end does not block: while the pipe is full of
        // requests, the watcher is reading them.
        while (write(fPipe[1], &byte, 1) != 1 && (errno == EAGAIN || errno == EINTR))
            usleep(1000);
        fWatcher.join();
    }
    for (int fd : fPipe) {
        if (fd >= 0)
            close(fd);
    }
}

void QuitOnSignals::Watch()
{
    for (;;) {
        char byte = 0;
        const ssize_t got = read(fPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || byte == kStop)
            return;
        fApplication->PostMessage(B_QUIT_REQUESTED);
    }
}

} // namespace platform

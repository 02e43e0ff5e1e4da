// The one thread on which a drag's files are written: the display thread
// hands it work that waits for a window (the B_COPY_TARGET a view handles)
// or for the file system, and never waits itself.
//
// Owned by the display. Jobs run one at a time, in the order posted. Stop()
// (also the destructor) drops the jobs that have not started, waits for the
// running one and ends the thread; posting after that does nothing. Post is
// safe from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class DragWorker {
public:
    DragWorker();
    ~DragWorker();
    DragWorker(const DragWorker&) = delete;
    DragWorker& operator=(const DragWorker&) = delete;

    void Post(std::function<void()> job);
    void Stop();

private:
    void Loop();

    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<std::function<void()>> fJobs;
    bool fStopping = false;
    std::thread fThread;
};

} // namespace platform

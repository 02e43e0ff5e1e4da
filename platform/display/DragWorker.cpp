/*
 * Runs queued jobs on a single thread, with one mutex over the queue and the stop flag and a
 * condition variable that wakes the loop when either changes.
 */
#include "display/DragWorker.h"

namespace platform {

DragWorker::DragWorker()
    : fThread([this] { Loop(); })
{
}

DragWorker::~DragWorker()
{
    Stop();
}

void DragWorker::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fStopping)
            return;
        fJobs.push_back(std::move(job));
    }
    fChanged.notify_one();
}

void DragWorker::Stop()
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStopping = true;
        fJobs.clear();
    }
    fChanged.notify_one();
    if (fThread.joinable())
        fThread.join();
}

void DragWorker::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> guard(fLock);
            fChanged.wait(guard, [this] { return fStopping || !fJobs.empty(); });
            if (fStopping)
                return;
            job = std::move(fJobs.front());
            fJobs.pop_front();
        }
        // Runs with the lock released, so Post() and Stop() can take it while a long job is still
        // at work.
        job();
    }
}

} // namespace platform

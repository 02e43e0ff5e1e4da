/*
 * Passes blocks between the drawing thread and the worker through a ring queue and a stack of free
 * blocks, both guarded by fMutex. Submit queues a full block and pops an empty one; _Run takes the
 * oldest, rasterises it unlocked and pushes it back as free. fWorkQueued wakes the worker,
 * fBlockDone the drawing thread, which waits for a free block in Submit or for an idle worker in
 * Wait.
 */
#include "interface/painter/StrokeWorker.h"

#include <pthread.h>
#include <sched.h>

#include <new>
#include <system_error>

namespace platform {

StrokeWorker::StrokeWorker(StrokeGatherer& gatherer)
    : fGatherer(gatherer)
{
}

StrokeWorker::~StrokeWorker()
{
    _End();
}

void StrokeWorker::_End()
{
    if (!fThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fQuit = true;
    }
    fWorkQueued.notify_one();
    // The worker finishes what it was given before it sees fQuit.
    fThread.join();
    // Left set, it would make the next thread return as soon as its queue ran empty. After the
    // join no other thread reads it, so no lock is taken.
    fQuit = false;
}

QueuedStroke* StrokeWorker::FirstBlock()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fAllocated == 0) {
        fMemory[0].reset(new (std::nothrow) QueuedStroke[kBlockLength]);
        if (fMemory[0] == nullptr)
            return nullptr;
        fAllocated = 1;
    }
    return fMemory[0].get();
}

QueuedStroke* StrokeWorker::Submit(QueuedStroke* block, int count)
{
    std::unique_lock<std::mutex> lock(fMutex);
    if (!fThread.joinable() && !fCannotStart) {
        while (fAllocated < kBlocks) {
            QueuedStroke* spare = new (std::nothrow) QueuedStroke[kBlockLength];
            if (spare == nullptr)
                break;
            fMemory[fAllocated++].reset(spare);
            fFree[fFreeCount++] = spare;
        }
        try {
            if (fFreeCount > 0) {
                // Started with fMutex held, so _Run cannot look at the queue until Submit has put
                // the block in and waits or returns.
                fThread = std::thread(&StrokeWorker::_Run, this);
                fStarted = true;
            } else
                fCannotStart = true;
        } catch (const std::system_error&) {
            fCannotStart = true;
        }
    }
    if (fCannotStart) {
        lock.unlock();
        fGatherer.RasteriseStrokes(block, count);
        return block;
    }
    // The ring wraps: with head 14 and 3 blocks queued, the new one goes to slot (14 + 3) % 16 =
    // 1.
    fQueue[(fQueueHead + fQueueCount) % kBlocks] = Block { block, count };
    fQueueCount++;
    fWorkQueued.notify_one();
    fBlockDone.wait(lock, [this] { return fFreeCount > 0; });
    return fFree[--fFreeCount];
}

void StrokeWorker::Wait()
{
    if (!fThread.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fBlockDone.wait(lock, [this] { return fQueueCount == 0 && !fBusy; });
    }
    _End();
}

void StrokeWorker::_Run()
{
    pthread_setname_np(pthread_self(), "stroke raster");
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;) {
        fWorkQueued.wait(lock, [this] { return fQueueCount > 0 || fQuit; });
        if (fQueueCount == 0)
            return;
        const Block block = fQueue[fQueueHead];
        fQueueHead = (fQueueHead + 1) % kBlocks;
        fQueueCount--;
        // A block being rasterised is in neither the queue nor the free list; without this flag
        // Wait would see an empty queue and return too early.
        fBusy = true;
        lock.unlock();
        fGatherer.RasteriseStrokes(block.strokes, block.count);
        lock.lock();
        fBusy = false;
        fFree[fFreeCount++] = block.strokes;
        // The owner joins this thread before it goes, so it is still there
        // after the lock is let go.
        lock.unlock();
        fBlockDone.notify_all();
        lock.lock();
    }
}

bool StrokeWorker::SecondCoreAvailable()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return CPU_COUNT(&cores) > 1;
    return std::thread::hardware_concurrency() > 1;
}

} // namespace platform

// The thread that rasterises a gatherer's strokes beside the thread that
// draws them.
#pragma once

#include "interface/painter/StrokeGatherer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// StrokeWorker hands full blocks of strokes from the drawing thread to a
// thread of its own, which rasterises them into its gatherer's mask. Owned
// by one StrokeGatherer; Submit, Wait and the destructor are called by the
// thread that holds the painter's view lock, the worker thread only runs
// RasteriseStrokes on the blocks it takes. The worker touches the mask only
// between taking a block and handing it back, under fMutex both times, so
// once Wait() has returned the caller owns the mask again.
//
// The thread starts with the first full block, so a drawing of fewer strokes
// than a block never starts one, and it ends once Wait() has seen every block
// in the mask: it is there only while a drawing has blocks for it (named
// "stroke raster"; a thread made by another inherits that one's name, and
// the drawing thread's name is the program's). It is an ordinary thread of
// the process, not one of the layer's: it never takes a looper lock and
// cannot be killed, and it always finishes the blocks it was given, so
// nothing waits on it for long. The blocks' memory stays for the next
// drawing.
class StrokeWorker {
public:
    // About a millisecond of rasterising: the handing over costs nothing
    // beside it, and the drawing thread rarely gets ahead by a whole block.
    static constexpr int kBlockLength = 8192;

    explicit StrokeWorker(StrokeGatherer& gatherer);
    // Waits for the blocks handed over, then ends the thread.
    ~StrokeWorker();
    StrokeWorker(const StrokeWorker&) = delete;
    StrokeWorker& operator=(const StrokeWorker&) = delete;

    // The block to fill first; kBlockLength strokes. Null when there is no
    // memory for it.
    QueuedStroke* FirstBlock();
    // Hands over a block of count strokes and returns an empty one to fill,
    // waiting while every block is still queued or being rasterised. Where
    // no thread can be started, rasterises the block itself and returns it.
    QueuedStroke* Submit(QueuedStroke* block, int count);
    // Returns once every block handed over is in the mask, and ends the
    // thread.
    void Wait();
    // True once a block has been rasterised on the thread.
    bool Started() const { return fStarted; }

    // True when more than one core may run this process (an affinity mask,
    // as taskset sets, counts): only then does a worker pay.
    static bool SecondCoreAvailable();

private:
    void _Run();
    // Lets the thread finish its blocks and joins it; the next Submit starts
    // another.
    void _End();

    // Blocks to fill ahead while the worker is held up: on a busy machine
    // it loses its core for a few milliseconds now and then, and 16 blocks
    // are some 5 ms of drawing (2 MB).
    static constexpr int kBlocks = 16;
    struct Block {
        QueuedStroke* strokes;
        int count;
    };

    StrokeGatherer& fGatherer;
    std::unique_ptr<QueuedStroke[]> fMemory[kBlocks];

    std::mutex fMutex;
    std::condition_variable fWorkQueued; // for the worker
    std::condition_variable fBlockDone; // for the drawing thread
    // Guarded by fMutex.
    Block fQueue[kBlocks];
    int fQueueHead = 0;
    int fQueueCount = 0;
    QueuedStroke* fFree[kBlocks] = {};
    int fFreeCount = 0;
    int fAllocated = 0; // blocks made so far, lazily
    bool fBusy = false; // the worker holds a block
    bool fQuit = false;
    bool fCannotStart = false;
    bool fStarted = false;

    std::thread fThread;
};

} // namespace platform

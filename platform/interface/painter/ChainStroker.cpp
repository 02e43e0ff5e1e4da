#include "interface/painter/ChainStroker.h"

#include "kernel/KillPoint.h"

#include <InterfaceTestingSeams.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>

namespace platform {

namespace {

// 0: as many threads as the process may use cores.
std::atomic<int32> sChainThreads { 0 };

constexpr int32 kNoEnd = INT32_MAX;

// Lowers end to block unless it is lower already.
void EndAt(std::atomic<int32>& end, int32 block)
{
    int32 value = end.load();
    while (block < value && !end.compare_exchange_weak(value, block)) { }
}

} // namespace

void SetStrokeChainThreads(int32 count)
{
    sChainThreads.store(std::clamp(count, int32(0), int32(ChainStroker::kMostThreads)));
}

// One thread's share: its mask (the gatherer's own for the caller), its
// points, and the latest block it stroked.
struct ChainStroker::Lane {
    std::unique_ptr<StrokeGatherer> own;
    StrokeGatherer* gatherer = nullptr;
    std::unique_ptr<BPoint[]> points;
    std::thread thread;
    bool ready = false; // its mask is set up for this chain
    int32 lastBlock = -1;
    BPoint lastPoint;
};

// What the threads of one chain share. The blocks are taken in order from
// next; end is the first block known to be past the chain, and stop ends
// the taking early.
struct ChainStroker::Run {
    Run(BStrokeChain& chain, BPoint origin, float lastX, float lastY)
        : chain(chain)
        , origin(origin)
        , lastX(lastX)
        , lastY(lastY)
    {
    }

    BStrokeChain& chain;
    const BPoint origin;
    // Where the stroke before the chain ended, in buffer coordinates.
    const float lastX, lastY;
    std::atomic<int32> next { 0 };
    std::atomic<int32> end { kNoEnd };
    std::atomic<bool> stop { false };

    std::mutex mutex;
    WaitCondition helpersDone;
    int helpersRunning = 0; // guarded by mutex
};

ChainStroker::ChainStroker(StrokeGatherer& gatherer)
    : fGatherer(gatherer)
{
}

ChainStroker::~ChainStroker() = default;

int ChainStroker::ChainThreads()
{
    if (int32 count = sChainThreads.load(); count > 0)
        return count;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int count = 1;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        count = CPU_COUNT(&cores);
    else
        count = int(std::thread::hardware_concurrency());
    return std::clamp(count, 1, kMostThreads);
}

bool ChainStroker::Stroke(BStrokeChain& chain, BPoint origin, BPoint* last)
{
    const size_t threads = size_t(ChainThreads());
    while (fLanes.size() < threads) {
        auto lane = std::make_unique<Lane>();
        lane->points.reset(new (std::nothrow) BPoint[BStrokeChain::kBlockLength + 1]);
        if (lane->points == nullptr)
            break;
        if (fLanes.empty()) {
            lane->gatherer = &fGatherer;
        } else {
            lane->own = std::make_unique<StrokeGatherer>();
            lane->gatherer = lane->own.get();
        }
        fLanes.push_back(std::move(lane));
    }
    if (fLanes.empty())
        return false;
    const size_t lanes = std::min(threads, fLanes.size());
    for (size_t i = 0; i < lanes; i++) {
        fLanes[i]->lastBlock = -1;
        fLanes[i]->ready = i == 0;
    }

    {
        Run run(chain, origin, fGatherer.fLastX, fGatherer.fLastY);
        // However the caller leaves (done, or killed), no block is taken any
        // more, the helpers finish theirs and end, and their masks go into the
        // gatherer's: what it holds then is a prefix of the chain.
        struct Finish {
            ChainStroker& stroker;
            Run& run;
            size_t lanes;
            ~Finish()
            {
                run.stop = true;
                for (size_t i = 1; i < lanes; i++) {
                    Lane& lane = *stroker.fLanes[i];
                    if (lane.thread.joinable())
                        lane.thread.join();
                    if (lane.ready)
                        stroker.fGatherer.MergeFrom(*lane.own);
                }
            }
        } finish { *this, run, lanes };

        for (size_t i = 1; i < lanes; i++) {
            Lane& lane = *fLanes[i];
            {
                std::lock_guard<std::mutex> lock(run.mutex);
                run.helpersRunning++;
            }
            try {
                lane.thread = std::thread([this, &run, &lane] {
                    // Made by the drawing thread, it would go by that one's name.
                    pthread_setname_np(pthread_self(), "stroke chain");
                    try {
                        lane.own->BeginLike(fGatherer);
                        lane.ready = true;
                    } catch (const std::bad_alloc&) {
                        // No mask for this one: the others take its blocks.
                    }
                    if (lane.ready)
                        _Work(run, lane);
                    std::lock_guard<std::mutex> lock(run.mutex);
                    run.helpersRunning--;
                    run.helpersDone.NotifyAll();
                });
            } catch (const std::system_error&) {
                std::lock_guard<std::mutex> lock(run.mutex);
                run.helpersRunning--;
                break;
            }
        }

        Lane& mine = *fLanes[0];
        for (;;) {
            // Stop reaches a drawing thread here, between its blocks, or in the
            // wait below.
            KillPoint();
            if (!_DoBlock(run, mine))
                break;
        }
        std::unique_lock<std::mutex> lock(run.mutex);
        run.helpersDone.WaitFor(lock, [&run] { return run.helpersRunning == 0; });
    }

    const Lane* latest = nullptr;
    for (size_t i = 0; i < lanes; i++) {
        if (fLanes[i]->lastBlock >= 0
            && (latest == nullptr || fLanes[i]->lastBlock > latest->lastBlock))
            latest = fLanes[i].get();
    }
    if (latest == nullptr)
        return false;
    *last = latest->lastPoint;
    fGatherer.fLastX = last->x + origin.x;
    fGatherer.fLastY = last->y + origin.y;
    return true;
}

void ChainStroker::_Work(Run& run, Lane& lane)
{
    while (_DoBlock(run, lane)) { }
}

bool ChainStroker::_DoBlock(Run& run, Lane& lane)
{
    if (run.stop.load(std::memory_order_relaxed))
        return false;
    const int32 block = run.next.fetch_add(1);
    if (block >= run.end.load())
        return false;
    BPoint* points = lane.points.get();
    int32 count = run.chain.BlockPoints(block, points);
    if (count <= 0) {
        EndAt(run.end, block);
        return false;
    }
    count = std::min(count, BStrokeChain::kBlockLength);
    if (count < BStrokeChain::kBlockLength)
        EndAt(run.end, block + 1);

    // The first stroke of a block starts where the one before ended (at
    // points[0]), or, for the first block, where the gatherer's last stroke
    // before the chain ended: as for strokes handed over one by one, its
    // start disc is then in the mask already.
    StrokeGatherer& gatherer = *lane.gatherer;
    const float ox = run.origin.x, oy = run.origin.y;
    if (block == 0) {
        gatherer.fLastX = run.lastX;
        gatherer.fLastY = run.lastY;
    } else {
        gatherer.fLastX = points[0].x + ox;
        gatherer.fLastY = points[0].y + oy;
    }
    constexpr int kRun = 256;
    QueuedStroke strokes[kRun];
    for (int32 from = 1; from <= count; from += kRun) {
        const int n = int(std::min<int32>(kRun, count - from + 1));
        for (int i = 0; i < n; i++) {
            const BPoint a = points[from + i - 1], b = points[from + i];
            strokes[i] = QueuedStroke { a.x + ox, a.y + oy, b.x + ox, b.y + oy };
        }
        gatherer.RasteriseStrokes(strokes, n);
    }
    if (block > lane.lastBlock) {
        lane.lastBlock = block;
        lane.lastPoint = points[count];
    }
    return true;
}

} // namespace platform

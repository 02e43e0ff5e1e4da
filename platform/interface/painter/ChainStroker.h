// The threads that compute and rasterise the blocks of a chain of strokes.
#pragma once

#include "interface/painter/StrokeGatherer.h"

#include <StrokeChain.h>

#include <memory>
#include <thread>
#include <vector>

namespace platform {

// ChainStroker strokes a BStrokeChain into its gatherer's mask on several
// threads: the caller's and helpers started for the chain, one for each
// core the process may use beyond the caller's (see ChainThreads). Each
// thread takes the next block, asks the chain for its points and rasterises
// them into a mask of its own; the masks are combined by maximum into the
// gatherer's once every thread is done, which gives exactly the mask of the
// strokes rasterised one after the other, as maximum does not depend on
// order. The helpers end with the chain: between chains none is there.
//
// Owned by one StrokeGatherer and used by the thread that holds its view's
// lock. The helpers' masks and point buffers stay for the next chain. A
// caller killed during the chain (a kill point between its blocks or its
// wait for the helpers) stops the taking of blocks; the blocks already taken
// are finished and combined before the exception leaves Stroke, so the mask
// holds the strokes of the blocks before some block and of none after.
class ChainStroker {
public:
    // Beyond this the blocks of the longest curve are too few to share out
    // evenly, and every thread costs half a megabyte.
    static constexpr int kMostThreads = 8;

    explicit ChainStroker(StrokeGatherer& gatherer);
    ~ChainStroker();
    ChainStroker(const ChainStroker&) = delete;
    ChainStroker& operator=(const ChainStroker&) = delete;

    // Strokes the whole chain, offset by origin, into the gatherer's mask
    // (which must hold every stroke before it: its worker done). Returns the
    // chain's last point; false when it has none.
    bool Stroke(BStrokeChain& chain, BPoint origin, BPoint* last);

    // The threads a chain is drawn on: the cores of the process's affinity
    // mask, at most kMostThreads, unless a test has set the count.
    static int ChainThreads();

private:
    struct Lane;
    struct Run;
    void _Work(Run& run, Lane& lane);
    bool _DoBlock(Run& run, Lane& lane);

    StrokeGatherer& fGatherer;
    std::vector<std::unique_ptr<Lane>> fLanes; // [0] is the caller's
};

} // namespace platform

// The coverage mask into which a painter gathers its strokes until Flush().
// Owned by one Painter and used only by the thread that holds its view's lock
// (and, for the strokes handed to it, by the painter's StrokeWorker).
#pragma once

#include "interface/painter/Painter.h"

#include <cmath>
#include <memory>

namespace platform {

class ChainStroker;
class StrokeWorker;

// The discs stamped for one pen size (StrokeRaster.h).
struct PenStamps;

// StrokeGatherer rasterises round-ended strokes into an 8-bit coverage mask
// of the target's size, combined by maximum, and keeps the box of the pixels
// it touched. Coverage of a pixel whose centre is at distance d from the
// stroke's segment is clamp(r + 0.5 - d, 0, 1) for a pen of radius r with
// antialiasing, and d <= r (a one-pixel line by Bresenham's rule for pen 1)
// without. Pixel centres are at whole coordinates.
//
// The rasterisers live in files of their own: thick pens' short strokes are
// stamped from precomputed discs (StrokeStamps.cpp), other antialiased and
// thick strokes are capsules (StrokeCapsules.cpp), and a one-pixel pen without
// antialiasing draws a line of whole pixels (StrokeLine.cpp).
class StrokeGatherer {
public:
    StrokeGatherer();
    ~StrokeGatherer();

    // With a worker, full blocks of strokes are rasterised on a thread of the
    // gatherer's own while the caller goes on computing the next ones; the
    // mask, once Finish() has returned, is exactly the one-thread mask, as
    // strokes are combined by maximum in any order. The worker starts with
    // the first full block, and never where only one core is available.
    // Off by default; only while nothing is queued (between Finish and
    // Begin).
    void SetUseWorker(bool on);
    // True once a block of strokes has been rasterised on the worker.
    bool WorkerStarted() const;

    // Makes the mask as large as the target (all zero) and sets the pen and
    // the clipping bounds the strokes are cut to. Returns the queue the
    // caller writes its strokes into, QueueLength() of them, in buffer
    // coordinates and in the order they are drawn. Strokes wait there and
    // are rasterised a few dozen at a time (or a block at a time on the
    // worker): a curve's caller computes each point between two strokes, and
    // the rasteriser runs much faster on a run of strokes than on one at a
    // time between other work.
    QueuedStroke* Begin(
        int32 width, int32 height, const IntRect& clip, float penSize, bool antialias);
    int QueueLength() const { return fQueueLength; }
    // The queue is full (count strokes): they are rasterised, or handed to
    // the worker. Returns the queue to fill next.
    QueuedStroke* QueueFull(QueuedStroke* queue, int count);
    // Puts the first count strokes of the queue, and every block handed to
    // the worker, into the mask; returns the box of the pixels touched.
    const IntRect& Finish(int count);

    // A row of the mask; it holds every stroke once Finish() has returned.
    uint8* Row(int32 y) { return fMask + ptrdiff_t(y) * fStride; }
    // Zeroes the dirty box; the mask is all zero afterwards. After Finish().
    void Clear();

    // Rasterises count strokes into the mask, in their order in the chain
    // (a stroke that starts where the one before ended has its start disc
    // in the mask already), and within a run in an order that suits the
    // caches: the worker's entry, and the caller's own way.
    void RasteriseStrokes(const QueuedStroke* strokes, int count);

    // Rasterises a chain of strokes (StrokeChain.h), offset by origin, on
    // as many threads as pay (ChainStroker.h), after everything queued
    // before. Returns the chain's last point in *last; false when it has
    // none. A kill of the calling thread ends it, with a prefix of the
    // chain in the mask.
    bool StrokeChain(BStrokeChain& chain, BPoint origin, BPoint* last);

    // Distance-squared to coverage, for pens of radius up to a few pixels.
    static constexpr int kTableSize = 4096;
    static constexpr float kLongestStampedStroke2 = 16.0f;

private:
    friend class ChainStroker;
    // For a chain's helper: an empty mask, pen and clipping as other's.
    void BeginLike(const StrokeGatherer& other)
    {
        Begin(other.fWidth, other.fHeight, other.fClip, other.fPenSize, other.fAntialias);
    }
    // Combines other's mask into this one by maximum and clears other's.
    void MergeFrom(StrokeGatherer& other);
    void _WaitForWorker();
    void _RasteriseRun(const QueuedStroke* strokes, const bool* startDiscs, int count);
    void _Rasterise(const QueuedStroke& q, bool startDisc)
    {
        const float ax = q.ax, ay = q.ay, bx = q.bx, by = q.by;
        // Points that are not numbers (or absurdly far away) draw nothing.
        if (!(std::fabs(ax) < 1e6f && std::fabs(ay) < 1e6f && std::fabs(bx) < 1e6f
                && std::fabs(by) < 1e6f))
            return;
        if (fStamps != nullptr) {
            // A short stroke is a row of discs close enough together that
            // their union differs from the true outline by less than a
            // fiftieth of a pixel.
            float dx = bx - ax, dy = by - ay;
            float length2 = dx * dx + dy * dy;
            if (length2 <= kLongestStampedStroke2) {
                _StampStroke(ax, ay, bx, by, length2, startDisc);
                return;
            }
        }
#if defined(__SSE2__)
        if (fAntialias && _SmallCapsule(ax, ay, bx, by))
            return;
#endif
        if (!fAntialias && fPenSize <= 1)
            _Bresenham(ax, ay, bx, by);
        else
            _Capsule(ax, ay, bx, by);
    }

    struct Placement;
    Placement _Place(float cx, float cy) const;
    void _ChooseStamps(float penSize, bool antialias);
    bool _Inside(int32 ox, int32 oy, int32 rows) const;
    void _StampStroke(float ax, float ay, float bx, float by, float length2, bool startDisc);
    // The discs of a stamped stroke, in its order, into discs (room for
    // kMostStamps + 1); returns how many.
    int _PlaceStroke(float ax, float ay, float bx, float by, float length2, bool startDisc,
        Placement* discs) const;
    void _StampDiscs(const Placement* discs, int count);
    bool _StampFour(const Placement* discs);
    void _StampRun(const QueuedStroke* strokes, const bool* startDiscs, int count);
    void _Stamp(const Placement& at);
    void _StampPair(const Placement& a, const Placement& b);
    void _StampClipped(const uint8* stamp, int32 ox, int32 oy, int32 rows);
    void _Bresenham(float ax, float ay, float bx, float by);
    bool _SmallCapsule(float ax, float ay, float bx, float by);
    void _Capsule(float ax, float ay, float bx, float by);
    void _Touch(int32 left, int32 top, int32 right, int32 bottom)
    {
        if (left < fDirty.left)
            fDirty.left = left;
        if (top < fDirty.top)
            fDirty.top = top;
        if (right > fDirty.right)
            fDirty.right = right;
        if (bottom > fDirty.bottom)
            fDirty.bottom = bottom;
    }
    void _BuildTable();

    std::unique_ptr<uint8[]> fMaskMemory;
    uint8* fMask = nullptr; // in fMaskMemory, on a 16-byte boundary
    size_t fMaskSize = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
    int32 fStride = 0;
    IntRect fClip;
    IntRect fDirty; // kept "inverted" (left > right) while empty

    float fPenSize = 0;
    bool fAntialias = false;
    float fOuter = 0; // coverage is 0 from this distance on
    float fInner = 0; // and 255 within this one
    float fOuter2 = 0;
    float fTableScale = 0;
    uint8 fTable[kTableSize + 1];

    float fStampSpacing2 = 0;
    // The longest stamped stroke (4 pixels) at the smallest spacing (0.4)
    // gets 11 discs.
    static constexpr int kMostStamps = 11;
    float fStampCountFrom[kMostStamps + 1] = {}; // (n * spacing)^2: n + 1 discs from there on
    float fStampStep[kMostStamps + 1] = {}; // 1 / n
    PenStamps* fStamps = nullptr; // the entry of fStampCache in use, or none
    static constexpr int kStampCacheSize = 3;
    std::unique_ptr<PenStamps> fStampCache[kStampCacheSize];
    int fStampCacheNext = 0;

    // The end of the last stroke rasterised, by whichever thread
    // rasterises (they take turns, in the strokes' order).
    float fLastX = 1e30f;
    float fLastY = 1e30f;

    // The queue: fInlineQueue without a worker, else the block being filled
    // for it.
    static constexpr int kInlineQueueLength = 32;
    QueuedStroke fInlineQueue[kInlineQueueLength];
    QueuedStroke* fQueue = fInlineQueue;
    int fQueueLength = kInlineQueueLength;

    bool fUseWorker = false;
    std::unique_ptr<StrokeWorker> fWorker;
    std::unique_ptr<ChainStroker> fChain; // made by the first chain
};

} // namespace platform

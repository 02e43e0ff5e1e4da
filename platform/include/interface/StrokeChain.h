// BStrokeChain: a chain of strokes too long to hand to a view one line at a
// time, which gives its points a block at a time.
//
// A view strokes a chain (BView::StrokeChain) as it would stroke the lines
// one by one: a dot at the first point, then a line from each point to the
// next, in the view's colour, pen and mode, gathered with its other strokes.
// Where the process may use several cores, the view asks for the blocks on
// several threads at once, each block exactly once, in the order of the
// blocks but overlapping, and rasterises each block on the thread that
// computed it; the pixels are exactly those of the lines stroked one by one.
// A drawing thread killed during the chain leaves the strokes of the blocks
// before some block in the view and none after (a prefix of the chain).
//
// The chain belongs to the caller and must stay until StrokeChain returns.
// BlockPoints is called from threads of the painter and from the caller's
// own, so it must be safe to call for different blocks at the same time; it
// must not call the layer (it is pure computation).
#pragma once

#include <Point.h>
#include <SupportDefs.h>

class BStrokeChain {
public:
    // The points of a block but the first; a block's points take 256 KB.
    static constexpr int32 kBlockLength = 32768;

    virtual ~BStrokeChain() = default;

    // Writes the points of block `block`, that is of the points from
    // block * kBlockLength on, into points[1] to points[count] (count at
    // most kBlockLength, fewer only for the last block), and the point
    // before them into points[0] (the first point itself for block 0, so
    // that the chain starts with a dot). Returns count; 0 for a block past
    // the end. A point that is not a number leaves out the lines that touch
    // it.
    virtual int32 BlockPoints(int32 block, BPoint* points) = 0;
};

// What the stroke rasteriser's files share: the rounding of pixel
// coordinates, coverage bytes and the layout of the pen stamps.
#pragma once

#include "interface/painter/Painter.h"

#include <memory>

namespace platform {

// Stamps are made for centres on a grid of 1/16 pixel: the table of a
// 10-pixel pen (48 KB) then stays in the nearest caches, and a disc is at
// most 1/32 pixel off.
constexpr int kSubPixels = 16;
constexpr int kStampWidth = 16;

// floor() and ceil() for the small values of pixel coordinates, without the
// library call that plain SSE2 code makes of them.
inline int32 FloorInt(float v)
{
    int32 i = int32(v);
    return i - (v < float(i) ? 1 : 0);
}

inline int32 CeilInt(float v)
{
    int32 i = int32(v);
    return i + (v > float(i) ? 1 : 0);
}

inline uint8 CoverageByte(float coverage)
{
    if (coverage <= 0)
        return 0;
    if (coverage >= 1)
        return 255;
    return uint8(coverage * 255.0f + 0.5f);
}

// Disc masks of one pen size at 16 x 16 sub-pixel positions, stamped for the
// short strokes of a thick curve. Built once for a pen and kept in the
// gatherer's small cache; read only while strokes are rasterised.
struct PenStamps {
    float penSize = 0;
    int32 reachX = 0; // a stamp's first column is this many pixels left of the centre's pixel
    int32 reachY = 0;
    int32 rows = 0;
    size_t stampBytes = 0;
    // Stamps several discs in one pass may lie apart: at most this many
    // columns (the empty columns at the end of a stamp's rows) and
    // kZeroRows rows.
    int32 freeColumns = 0;
    // kSubPixels * kSubPixels stamps, each with kZeroRows rows of zeros
    // above and below its own rows, so that a stamp can be read up to that
    // many rows early or late (and a row up to freeColumns bytes early) when
    // several are stamped in one pass.
    static constexpr int32 kZeroRows = 3;
    std::unique_ptr<uint8[]> masks;

    // The first row's coverage of the stamp for a sub-pixel offset.
    const uint8* At(int qx, int qy) const
    {
        // A row of zero bytes before the first stamp: a stamp read some
        // bytes early reads the end of the row before its first zero row.
        return masks.get() + kStampWidth + size_t(qy * kSubPixels + qx) * stampBytes
            + kZeroRows * kStampWidth;
    }

    void Build(float size);
};

} // namespace platform

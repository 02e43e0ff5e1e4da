// How a colour meets the pixel under it: the drawing modes, patterns and
// antialiasing coverage, one pixel or one span at a time. Internal to the
// painter; used from the thread that draws. Pixels are read and written
// whole (SharedPixels.h).
#pragma once

#include "interface/painter/Painter.h"
#include "interface/painter/SharedPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// The colour source of one drawing operation: high and low colour picked by
// the pattern, combined with the destination by the drawing mode.
struct Paint {
    uint8 high[4]; // blue, green, red, alpha: the buffer's byte order
    uint8 low[4];
    pattern pat;
    drawing_mode mode;
    bool solidHigh; // the pattern is B_SOLID_HIGH: every pixel takes the high colour

    Paint(rgb_color highColor, rgb_color lowColor, const pattern& p, drawing_mode m)
        : high { highColor.blue, highColor.green, highColor.red, highColor.alpha }
        , low { lowColor.blue, lowColor.green, lowColor.red, lowColor.alpha }
        , pat(p)
        , mode(m)
        , solidHigh(p == B_SOLID_HIGH)
    {
    }

    bool HighAt(int32 x, int32 y) const
    {
        return solidHigh || ((pat.data[y & 7] >> (7 - (x & 7))) & 1) != 0;
    }
};

// d + (s - d) * coverage / 255, rounded, exact at coverage 0 and 255.
inline uint8 MixChannel(uint32 d, uint32 s, uint32 coverage)
{
    uint32 t = s * coverage + d * (255 - coverage) + 128;
    return uint8((t + (t >> 8)) >> 8);
}

// Puts colour into the pixel's bytes d with the given mode and coverage
// (1..255).
inline void MixIntoPixel(uint8* d, const uint8* colour, uint32 coverage, drawing_mode mode)
{
    uint8 s[4];
    switch (mode) {
    case B_OP_BLEND:
        for (int i = 0; i < 4; i++)
            s[i] = uint8((uint32(d[i]) + colour[i] + 1) >> 1);
        break;
    case B_OP_ADD:
        for (int i = 0; i < 3; i++)
            s[i] = uint8(std::min(255u, uint32(d[i]) + colour[i]));
        s[3] = d[3];
        break;
    case B_OP_SUBTRACT:
        for (int i = 0; i < 3; i++)
            s[i] = uint8(std::max(0, int(d[i]) - int(colour[i])));
        s[3] = d[3];
        break;
    case B_OP_MIN:
        for (int i = 0; i < 3; i++)
            s[i] = std::min(d[i], colour[i]);
        s[3] = d[3];
        break;
    case B_OP_MAX:
        for (int i = 0; i < 3; i++)
            s[i] = std::max(d[i], colour[i]);
        s[3] = d[3];
        break;
    case B_OP_INVERT:
        for (int i = 0; i < 3; i++)
            s[i] = uint8(255 - d[i]);
        s[3] = d[3];
        break;
    case B_OP_ALPHA: {
        // The colour's alpha scales the coverage; the pixel becomes as
        // opaque as the two layers together.
        uint32 c = (coverage * colour[3] + 127) / 255;
        if (c == 0)
            return;
        for (int i = 0; i < 3; i++)
            d[i] = MixChannel(d[i], colour[i], c);
        d[3] = MixChannel(d[3], 255, c);
        return;
    }
    default: // B_OP_COPY, B_OP_OVER, B_OP_ERASE, B_OP_SELECT
        if (coverage == 255) {
            d[0] = colour[0], d[1] = colour[1], d[2] = colour[2], d[3] = colour[3];
            return;
        }
        for (int i = 0; i < 4; i++)
            s[i] = colour[i];
        break;
    }
    if (coverage == 255) {
        for (int i = 0; i < 4; i++)
            d[i] = s[i];
        return;
    }
    for (int i = 0; i < 4; i++)
        d[i] = MixChannel(d[i], s[i], coverage);
}

// The same for the pixel at `pixel` in a picture, read and written whole;
// a pixel that stays as it was is not written.
inline void ApplyPixel(uint8* pixel, const uint8* colour, uint32 coverage, drawing_mode mode)
{
    const uint32 before = LoadPixel(pixel);
    uint8 d[4];
    std::memcpy(d, &before, 4);
    MixIntoPixel(d, colour, coverage, mode);
    uint32 after;
    std::memcpy(&after, d, 4);
    if (after != before)
        StorePixel(pixel, after);
}

// One pixel of a shape at buffer (x, y): picks the colour by the pattern
// and skips what the mode leaves alone.
inline void PaintPixel(uint8* d, int32 x, int32 y, uint32 coverage, const Paint& paint)
{
    bool high = paint.HighAt(x, y);
    switch (paint.mode) {
    case B_OP_OVER:
    case B_OP_INVERT:
        if (!high)
            return;
        ApplyPixel(d, paint.high, coverage, paint.mode);
        return;
    case B_OP_ERASE:
        if (!high)
            return;
        ApplyPixel(d, paint.low, coverage, paint.mode);
        return;
    default:
        ApplyPixel(d, high ? paint.high : paint.low, coverage, paint.mode);
    }
}

// A span of pixels [x0, x1] of row y, with one coverage for all of them or
// coverage[x - x0] each (0 leaves a pixel alone).
void PaintSpan(
    const PixelBuffer& target, int32 y, int32 x0, int32 x1, uint32 coverage, const Paint& paint);
void PaintSpan(const PixelBuffer& target, int32 y, int32 x0, int32 x1, const uint8* coverage,
    const Paint& paint);

inline uint8* PixelAt(const PixelBuffer& target, int32 x, int32 y)
{
    return target.bits + ptrdiff_t(y) * target.bytesPerRow + ptrdiff_t(x) * 4;
}

inline IntRect Intersect(const IntRect& a, const IntRect& b)
{
    return IntRect { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

inline void Include(IntRect& bounds, const IntRect& r)
{
    if (!r.IsValid())
        return;
    if (!bounds.IsValid()) {
        bounds = r;
        return;
    }
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
}

// Whole pixels from coordinates, kept in range (and NaN far away) so that
// absurd coordinates give empty or clipped shapes, not overflow.
inline int32 PixelFloor(float v)
{
    if (!(v > -1e9f))
        return -1000000000;
    if (!(v < 1e9f))
        return 1000000000;
    return int32(std::floor(v));
}

inline int32 PixelCeil(float v)
{
    if (!(v > -1e9f))
        return -1000000000;
    if (!(v < 1e9f))
        return 1000000000;
    return int32(std::ceil(v));
}

inline int32 RoundToPixel(float v)
{
    return PixelFloor(v + 0.5f);
}

// The painter's shared drawing steps, for its files.
struct Painter::Internals {
    // Paints the whole-pixel rectangle r with constant coverage, cut to the
    // clipping.
    static void FillPixels(Painter& painter, IntRect r, const Paint& paint)
    {
        for (const IntRect& clip : painter.fClip) {
            IntRect area = Intersect(clip, r);
            if (!area.IsValid())
                continue;
            Include(painter.fChanged, area);
            for (int32 y = area.top; y <= area.bottom; y++)
                PaintSpan(painter.fTarget, y, area.left, area.right, 255u, paint);
        }
    }

    // The canvas pixels a rectangle with inclusive edges covers.
    static IntRect CanvasPixelsOf(const Painter& painter, BRect rect)
    {
        return IntRect { RoundToPixel(rect.left + painter.fOrigin.x),
            RoundToPixel(rect.top + painter.fOrigin.y),
            RoundToPixel(rect.right + painter.fOrigin.x),
            RoundToPixel(rect.bottom + painter.fOrigin.y) };
    }

    // The same in the buffer's pixels.
    static IntRect PixelsOf(const Painter& painter, BRect rect)
    {
        return painter.BufferPixels(CanvasPixelsOf(painter, rect));
    }

    // Paints a shape given by a coverage function over a box of pixels (in
    // buffer coordinates), row by row, cut to the clipping.
    template<typename CoverageFunction>
    static void FillCoverage(
        Painter& painter, IntRect box, const Paint& paint, CoverageFunction coverageAt)
    {
        uint8 rowCoverage[4096];
        for (const IntRect& clip : painter.fClip) {
            IntRect area = Intersect(clip, box);
            if (!area.IsValid())
                continue;
            Include(painter.fChanged, area);
            for (int32 y = area.top; y <= area.bottom; y++) {
                for (int32 x0 = area.left; x0 <= area.right; x0 += 4096) {
                    int32 x1 = std::min(area.right, x0 + 4095);
                    for (int32 x = x0; x <= x1; x++)
                        rowCoverage[x - x0] = coverageAt(x, y);
                    PaintSpan(painter.fTarget, y, x0, x1, rowCoverage, paint);
                }
            }
        }
    }

    static uint8 CoverageFromDistance(const Painter& painter, float signedDistance)
    {
        // Signed distance from the pixel centre to the shape's edge, negative
        // inside.
        if (painter.fAntialiasing) {
            float c = 0.5f - signedDistance;
            return c <= 0 ? 0 : (c >= 1 ? 255 : uint8(c * 255 + 0.5f));
        }
        return signedDistance <= 0 ? 255 : 0;
    }
};

} // namespace platform

// A pixel buffer for painter tests, fenced by sentinel pixels that no
// drawing may touch.
#pragma once

#include "interface/painter/Painter.h"

#include <cmath>
#include <vector>

// Stores a picture of 32-bit pixels inside a margin filled with one sentinel value. Buffer() shows
// a painter only the inner picture, but its row stride spans the margins, so a write just past an
// edge lands on a sentinel, and SentinelsIntact() then reports it. Tests read the outcome through
// At(), Ink() and InkAt(), which all go through the addressing in Raw().
class Canvas {
public:
    static constexpr uint32 kSentinel = 0xa5c3e1f0;
    static constexpr int32 kMargin = 16;

    Canvas(int32 width, int32 height, rgb_color fill = make_color(255, 255, 255))
        : fWidth(width)
        , fHeight(height)
        , fStride(width + 2 * kMargin)
        , fPixels(size_t(fStride) * size_t(height + 2 * kMargin), kSentinel)
    {
        for (int32 y = 0; y < height; y++) {
            for (int32 x = 0; x < width; x++)
                Set(x, y, fill);
        }
    }

    // The result points into fPixels and owns nothing, so the canvas must outlive its use. For a
    // width of 30, a row takes (30 + 32) * 4 = 248 bytes.
    platform::PixelBuffer Buffer()
    {
        return platform::PixelBuffer { reinterpret_cast<uint8*>(&Raw(0, 0)), fWidth, fHeight,
            fStride * 4 };
    }

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }

    // Valid from -kMargin up to the size plus kMargin - 1, unchecked. The margin is added before
    // the cast, so (-16, -16) gives index 0 instead of wrapping.
    uint32& Raw(int32 x, int32 y)
    {
        return fPixels[size_t(y + kMargin) * size_t(fStride) + size_t(x + kMargin)];
    }
    uint32 Raw(int32 x, int32 y) const
    {
        return fPixels[size_t(y + kMargin) * size_t(fStride) + size_t(x + kMargin)];
    }

    rgb_color At(int32 x, int32 y) const
    {
        uint32 v = Raw(x, y);
        return make_color(uint8(v >> 16), uint8(v >> 8), uint8(v), uint8(v >> 24));
    }
    void Set(int32 x, int32 y, rgb_color c)
    {
        Raw(x, y)
            = uint32(c.blue) | uint32(c.green) << 8 | uint32(c.red) << 16 | uint32(c.alpha) << 24;
    }

    // For black drawn on white: how much ink a pixel got, 0 to 255.
    int Ink(int32 x, int32 y) const
    {
        if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
            return 0;
        return 255 - At(x, y).green;
    }

    // Ink between pixel centres, interpolated linearly.
    double InkAt(double x, double y) const
    {
        // floor() keeps fx and fy within 0 to 1 for negative positions too: x = -0.25 gives x0 =
        // -1 and fx = 0.75.
        int32 x0 = int32(std::floor(x)), y0 = int32(std::floor(y));
        double fx = x - x0, fy = y - y0;
        return (Ink(x0, y0) * (1 - fx) + Ink(x0 + 1, y0) * fx) * (1 - fy)
            + (Ink(x0, y0 + 1) * (1 - fx) + Ink(x0 + 1, y0 + 1) * fx) * fy;
    }

    bool SentinelsIntact() const
    {
        for (int32 y = -kMargin; y < fHeight + kMargin; y++) {
            for (int32 x = -kMargin; x < fWidth + kMargin; x++) {
                bool inside = x >= 0 && y >= 0 && x < fWidth && y < fHeight;
                if (!inside && Raw(x, y) != kSentinel)
                    return false;
            }
        }
        return true;
    }

private:
    int32 fWidth;
    int32 fHeight;
    int32 fStride;
    std::vector<uint32> fPixels;
};

inline bool operator==(const platform::IntRect& a, const platform::IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

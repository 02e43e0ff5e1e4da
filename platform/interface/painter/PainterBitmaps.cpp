// DrawBitmap: copies of 32-bit and 8-bit pictures in the drawing modes.
#include "interface/painter/Painter.h"

#include "interface/painter/Compositing.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// One source pixel as blue, green, red, alpha; false when it is the
// transparent colour (or index).
inline bool FetchPixel(const SourceImage& source, const uint8* row, int32 x, uint8* pixel)
{
    if (source.space == B_CMAP8) {
        uint8 index = row[x];
        const rgb_color& c = source.colorMap[index];
        pixel[0] = c.blue, pixel[1] = c.green, pixel[2] = c.red;
        pixel[3] = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
        return index != B_TRANSPARENT_MAGIC_CMAP8;
    }
    const uint32 value = LoadPixel(row + ptrdiff_t(x) * 4);
    std::memcpy(pixel, &value, 4);
    return value != B_TRANSPARENT_MAGIC_RGBA32;
}

inline void PutBitmapPixel(
    uint8* d, const uint8* pixel, bool opaque, const SourceImage& source, drawing_mode mode)
{
    switch (mode) {
    case B_OP_COPY:
    case B_OP_OVER:
    case B_OP_ERASE:
    case B_OP_SELECT: {
        uint32 value;
        std::memcpy(&value, pixel, 4);
        StorePixel(d, value);
        break;
    }
    case B_OP_ALPHA: {
        uint32 alpha = source.space == B_RGB32 ? (opaque ? 255 : 0) : pixel[3];
        if (alpha == 0)
            break;
        const uint32 before = LoadPixel(d);
        uint8 mixed[4];
        std::memcpy(mixed, &before, 4);
        for (int i = 0; i < 3; i++)
            mixed[i] = MixChannel(mixed[i], pixel[i], alpha);
        mixed[3] = MixChannel(mixed[3], 255, alpha);
        uint32 value;
        std::memcpy(&value, mixed, 4);
        StorePixel(d, value);
        break;
    }
    default:
        ApplyPixel(d, pixel, 255, mode);
        break;
    }
}

// Where a destination column or row samples the source: the two pixels it
// lies between and the weight of the second, in 16ths.
struct Tap {
    int32 first, second;
    uint32 weight;
};

// The taps of destination pixels [0, count) spread over source pixels
// [start, start + length), kept inside [low, high].
void Taps(std::vector<Tap>& taps, int32 offset, int32 count, int64 start, int64 length,
    int64 destinationLength, int32 low, int32 high)
{
    taps.resize(size_t(count));
    for (int32 i = 0; i < count; i++) {
        // The centre of the destination pixel in the source, in 16ths.
        const int64 at
            = start * 16 + ((int64(offset + i)) * 32 + 16) * length / (destinationLength * 2) - 8;
        const int64 whole = at >= 0 ? at / 16 : -((15 - at) / 16);
        const uint32 weight = uint32(at - whole * 16);
        taps[size_t(i)] = Tap { int32(std::clamp<int64>(whole, low, high)),
            int32(std::clamp<int64>(whole + 1, low, high)), weight };
    }
}

// Four B, G, R, A pixels blended by weights that sum to 256, two channels
// at a time.
inline uint32 Blend(
    uint32 a, uint32 b, uint32 c, uint32 d, uint32 wa, uint32 wb, uint32 wc, uint32 wd)
{
    constexpr uint32 kMask = 0x00ff00ff;
    const uint32 redBlue
        = ((a & kMask) * wa + (b & kMask) * wb + (c & kMask) * wc + (d & kMask) * wd + 0x00800080)
        >> 8;
    const uint32 alphaGreen = ((a >> 8 & kMask) * wa + (b >> 8 & kMask) * wb + (c >> 8 & kMask) * wc
                                  + (d >> 8 & kMask) * wd + 0x00800080)
        >> 8;
    return (redBlue & kMask) | (alphaGreen & kMask) << 8;
}

} // namespace

void Painter::DrawBitmap(const SourceImage& source, BRect sourceRect, BRect destinationRect)
{
    Flush();
    if (source.bits == nullptr || fTarget.bits == nullptr || !sourceRect.IsValid()
        || !destinationRect.IsValid() || fClipCount == 0)
        return;
    if (source.space == B_CMAP8 ? source.colorMap == nullptr
                                : source.space != B_RGB32 && source.space != B_RGBA32)
        return;

    // Whole pixels, inclusive: the source part and where it goes.
    const int32 sourceLeft = RoundToPixel(sourceRect.left);
    const int32 sourceTop = RoundToPixel(sourceRect.top);
    const int64 sourceWidth = int64(RoundToPixel(sourceRect.right)) - sourceLeft + 1;
    const int64 sourceHeight = int64(RoundToPixel(sourceRect.bottom)) - sourceTop + 1;
    const IntRect destination = Internals::PixelsOf(*this, destinationRect);
    if (!destination.IsValid() || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int64 destinationWidth = int64(destination.right) - destination.left + 1;
    const int64 destinationHeight = int64(destination.bottom) - destination.top + 1;
    const bool scaled = destinationWidth != sourceWidth || destinationHeight != sourceHeight;
    const drawing_mode mode = fMode;
    const bool keepsTransparent = mode != B_OP_COPY;
    // A window drawn bigger than its units shows a picture smoothly
    // enlarged, as the screen's own scaling would; at scale 1 (and for
    // indexed pictures and the blending modes) pixels are the nearest.
    const bool smooth = scaled && fScale != 1 && source.space != B_CMAP8
        && (mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ALPHA);

    // The source column and row of a destination pixel (nearest pixel when
    // scaled); outside the source's own bounds means nothing to draw.
    auto sourceColumn = [&](int32 x) -> int64 {
        int64 offset = int64(x) - destination.left;
        return sourceLeft + (scaled ? offset * sourceWidth / destinationWidth : offset);
    };
    auto sourceRow = [&](int32 y) -> int64 {
        int64 offset = int64(y) - destination.top;
        return sourceTop + (scaled ? offset * sourceHeight / destinationHeight : offset);
    };

    std::vector<int32> columns;
    std::vector<Tap> columnTaps, rowTaps;
    for (const IntRect& clip : fClip) {
        IntRect area = Intersect(clip, destination);
        if (!area.IsValid())
            continue;
        // Cut to the destination pixels whose source is inside the picture.
        while (area.left <= area.right && sourceColumn(area.left) < 0)
            area.left++;
        while (area.left <= area.right && sourceColumn(area.right) >= source.width)
            area.right--;
        while (area.top <= area.bottom && sourceRow(area.top) < 0)
            area.top++;
        while (area.top <= area.bottom && sourceRow(area.bottom) >= source.height)
            area.bottom--;
        if (!area.IsValid())
            continue;
        Include(fChanged, area);
        if (scaled && !smooth) {
            columns.resize(size_t(area.Width()));
            for (int32 x = area.left; x <= area.right; x++)
                columns[size_t(x - area.left)] = int32(sourceColumn(x));
        }
        const int32 firstColumn = int32(sourceColumn(area.left));
        if (smooth) {
            // Bilinear: each destination pixel's centre mapped into the
            // source part (kept inside the picture), between four pixels.
            const int32 left = std::max(sourceLeft, 0);
            const int32 top = std::max(sourceTop, 0);
            const int32 right = int32(std::min<int64>(sourceLeft + sourceWidth, source.width) - 1);
            const int32 bottom
                = int32(std::min<int64>(sourceTop + sourceHeight, source.height) - 1);
            Taps(columnTaps, area.left - destination.left, area.Width(), sourceLeft, sourceWidth,
                destinationWidth, left, right);
            Taps(rowTaps, area.top - destination.top, area.Height(), sourceTop, sourceHeight,
                destinationHeight, top, bottom);
            for (int32 y = area.top; y <= area.bottom; y++) {
                const Tap& row = rowTaps[size_t(y - area.top)];
                const uint8* upper = source.bits + ptrdiff_t(row.first) * source.bytesPerRow;
                const uint8* lower = source.bits + ptrdiff_t(row.second) * source.bytesPerRow;
                const uint32 fy = row.weight;
                uint8* d = PixelAt(fTarget, area.left, y);
                for (int32 i = 0; i < area.Width(); i++, d += 4) {
                    const Tap& column = columnTaps[size_t(i)];
                    const uint32 fx = column.weight;
                    const uint32 p[4] = { LoadPixel(upper + ptrdiff_t(column.first) * 4),
                        LoadPixel(upper + ptrdiff_t(column.second) * 4),
                        LoadPixel(lower + ptrdiff_t(column.first) * 4),
                        LoadPixel(lower + ptrdiff_t(column.second) * 4) };
                    // B_OP_OVER leaves alone what the transparent colour
                    // covers most.
                    if (keepsTransparent && mode == B_OP_OVER
                        && p[(fy >= 8 ? 2 : 0) + (fx >= 8 ? 1 : 0)] == B_TRANSPARENT_MAGIC_RGBA32)
                        continue;
                    const uint32 value = Blend(p[0], p[1], p[2], p[3], (16 - fx) * (16 - fy),
                        fx * (16 - fy), (16 - fx) * fy, fx * fy);
                    if (mode == B_OP_ALPHA) {
                        uint8 pixel[4];
                        std::memcpy(pixel, &value, 4);
                        PutBitmapPixel(d, pixel, true, source, mode);
                    } else {
                        StorePixel(d, value);
                    }
                }
            }
            continue;
        }
        for (int32 y = area.top; y <= area.bottom; y++) {
            const uint8* s = source.bits + ptrdiff_t(sourceRow(y)) * source.bytesPerRow;
            uint8* d = PixelAt(fTarget, area.left, y);
            if (!scaled && mode == B_OP_COPY && source.space != B_CMAP8) {
                CopyPixels(d, s + ptrdiff_t(firstColumn) * 4, size_t(area.Width()));
                continue;
            }
            for (int32 i = 0; i < area.Width(); i++, d += 4) {
                uint8 pixel[4];
                int32 column = scaled ? columns[size_t(i)] : firstColumn + i;
                bool opaque = FetchPixel(source, s, column, pixel);
                if (!opaque && keepsTransparent)
                    continue;
                PutBitmapPixel(d, pixel, opaque, source, mode);
            }
        }
    }
}

} // namespace platform

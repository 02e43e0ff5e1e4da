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
    // Indexed pictures take the colour from the colour map, with alpha 0 for the transparent index
    // and 255 for the rest. The pixel is filled in even when the result is false, because
    // B_OP_COPY writes transparent pixels too.
    if (source.space == B_CMAP8) {
        uint8 index = row[x];
        const rgb_color& c = source.colorMap[index];
        pixel[0] = c.blue, pixel[1] = c.green, pixel[2] = c.red;
        pixel[3] = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
        return index != B_TRANSPARENT_MAGIC_CMAP8;
    }
    std::memcpy(pixel, row + ptrdiff_t(x) * 4, 4);
    // The whole 32-bit value is compared, alpha byte included, so a pixel with the same colour but
    // another alpha is not transparent.
    uint32 value;
    std::memcpy(&value, pixel, 4);
    return value != B_TRANSPARENT_MAGIC_RGBA32;
}

// Writes one fetched pixel at full coverage. It does not test for transparency in most modes, so
// the caller has to drop transparent pixels first.
inline void PutBitmapPixel(uint8* d, const uint8* pixel, bool opaque, const SourceImage& source,
    drawing_mode mode)
{
    switch (mode) {
    case B_OP_COPY:
    case B_OP_OVER:
    case B_OP_ERASE:
    case B_OP_SELECT:
        std::memcpy(d, pixel, 4);
        break;
    case B_OP_ALPHA: {
        // The fourth byte of B_RGB32 carries no alpha, so it is ignored here. For the other
        // formats pixel[3] weighs the mix: 200 over 100 with alpha 128 gives 150.
        uint32 alpha = source.space == B_RGB32 ? (opaque ? 255 : 0) : pixel[3];
        if (alpha == 0)
            break;
        for (int i = 0; i < 3; i++)
            d[i] = MixChannel(d[i], pixel[i], alpha);
        d[3] = MixChannel(d[3], 255, alpha);
        break;
    }
    default:
        ApplyPixel(d, pixel, 255, mode);
        break;
    }
}

} // namespace

void Painter::DrawBitmap(const SourceImage& source, BRect sourceRect, BRect destinationRect)
{
    // Queued strokes were drawn earlier and must lie under the picture.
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
    // Edges are inclusive, so 0 to 9 is 10 pixels. The sizes are 64-bit for the products in the
    // mapping below: with coordinates held to a billion either way, offset times size stays near
    // 4e18, which still fits.
    const int64 sourceWidth = int64(RoundToPixel(sourceRect.right)) - sourceLeft + 1;
    const int64 sourceHeight = int64(RoundToPixel(sourceRect.bottom)) - sourceTop + 1;
    const IntRect destination { RoundToPixel(destinationRect.left + fOrigin.x),
        RoundToPixel(destinationRect.top + fOrigin.y),
        RoundToPixel(destinationRect.right + fOrigin.x),
        RoundToPixel(destinationRect.bottom + fOrigin.y) };
    if (!destination.IsValid() || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int64 destinationWidth = int64(destination.right) - destination.left + 1;
    const int64 destinationHeight = int64(destination.bottom) - destination.top + 1;
    const bool scaled = destinationWidth != sourceWidth || destinationHeight != sourceHeight;
    const drawing_mode mode = fMode;
    const bool keepsTransparent = mode != B_OP_COPY;

    // The source column and row of a destination pixel (nearest pixel when
    // scaled); outside the source's own bounds means nothing to draw.
    auto sourceColumn = [&](int32 x) -> int64 {
        // With 4 source columns over 8 destination columns, offsets 0 to 7 give columns 0, 0, 1,
        // 1, 2, 2, 3, 3. The offset is never negative inside the destination, so the division
        // rounds down.
        int64 offset = int64(x) - destination.left;
        return sourceLeft + (scaled ? offset * sourceWidth / destinationWidth : offset);
    };
    auto sourceRow = [&](int32 y) -> int64 {
        int64 offset = int64(y) - destination.top;
        return sourceTop + (scaled ? offset * sourceHeight / destinationHeight : offset);
    };

    std::vector<int32> columns;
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
        // The columns are the same for each row, so they are worked out once per clipping
        // rectangle and the division stays out of the pixel loop.
        if (scaled) {
            columns.resize(size_t(area.Width()));
            for (int32 x = area.left; x <= area.right; x++)
                columns[size_t(x - area.left)] = int32(sourceColumn(x));
        }
        const int32 firstColumn = int32(sourceColumn(area.left));
        for (int32 y = area.top; y <= area.bottom; y++) {
            const uint8* s = source.bits + ptrdiff_t(sourceRow(y)) * source.bytesPerRow;
            uint8* d = PixelAt(fTarget, area.left, y);
            // An unscaled copy needs no test per pixel, as transparent pixels are copied as well.
            // memmove allows source and target row to overlap.
            if (!scaled && mode == B_OP_COPY && source.space != B_CMAP8) {
                std::memmove(d, s + ptrdiff_t(firstColumn) * 4, size_t(area.Width()) * 4);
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

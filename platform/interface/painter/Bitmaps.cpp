// DrawBitmap: copies of 32-bit and 8-bit pictures in the drawing modes.
#include "interface/painter/Painter.h"

#include "interface/painter/Compositing.h"

#include <cmath>
#include <cstring>

namespace platform {

void Painter::DrawBitmap(const SourceImage& source, BRect sourceRect, BRect destinationRect)
{
    Flush();
    if (source.bits == nullptr || fTarget.bits == nullptr || !sourceRect.IsValid()
        || !destinationRect.IsValid())
        return;
    const bool indexed = source.space == B_CMAP8;
    if (indexed && source.colorMap == nullptr)
        return;
    if (!indexed && source.space != B_RGB32 && source.space != B_RGBA32)
        return;

    int32 sx = PixelFloor(sourceRect.left + 0.5f);
    int32 sy = PixelFloor(sourceRect.top + 0.5f);
    int32 dx = PixelFloor(destinationRect.left + fOrigin.x + 0.5f);
    int32 dy = PixelFloor(destinationRect.top + fOrigin.y + 0.5f);
    int32 width = std::min(PixelFloor(sourceRect.right + 0.5f) - sx,
                      PixelFloor(destinationRect.right + 0.5f)
                          - PixelFloor(destinationRect.left + 0.5f))
        + 1;
    int32 height = std::min(PixelFloor(sourceRect.bottom + 0.5f) - sy,
                       PixelFloor(destinationRect.bottom + 0.5f)
                           - PixelFloor(destinationRect.top + 0.5f))
        + 1;
    // Cut the source to its own bounds, moving the destination along.
    if (sx < 0)
        width += sx, dx -= sx, sx = 0;
    if (sy < 0)
        height += sy, dy -= sy, sy = 0;
    width = std::min(width, source.width - sx);
    height = std::min(height, source.height - sy);
    if (width <= 0 || height <= 0)
        return;
    const IntRect destination { dx, dy, dx + width - 1, dy + height - 1 };
    const drawing_mode mode = fMode;
    const bool keepsTransparent = mode != B_OP_COPY;

    for (const IntRect& clip : fClip) {
        IntRect area = Intersect(clip, destination);
        if (!area.IsValid())
            continue;
        Include(fChanged, area);
        for (int32 y = area.top; y <= area.bottom; y++) {
            const uint8* s = source.bits + ptrdiff_t(y - dy + sy) * source.bytesPerRow;
            uint8* d = PixelAt(fTarget, area.left, y);
            int32 firstColumn = area.left - dx + sx;
            if (!indexed && mode == B_OP_COPY) {
                std::memmove(d, s + firstColumn * 4, size_t(area.Width()) * 4);
                continue;
            }
            for (int32 x = 0; x < area.Width(); x++, d += 4) {
                uint8 pixel[4];
                bool transparent;
                if (indexed) {
                    uint8 index = s[firstColumn + x];
                    const rgb_color& c = source.colorMap[index];
                    pixel[0] = c.blue, pixel[1] = c.green, pixel[2] = c.red, pixel[3] = 255;
                    transparent = index == B_TRANSPARENT_MAGIC_CMAP8;
                    if (transparent)
                        pixel[3] = 0;
                } else {
                    std::memcpy(pixel, s + (firstColumn + x) * 4, 4);
                    uint32 value;
                    std::memcpy(&value, pixel, 4);
                    transparent = value == B_TRANSPARENT_MAGIC_RGBA32;
                }
                if (transparent && keepsTransparent)
                    continue;
                switch (mode) {
                case B_OP_COPY:
                case B_OP_OVER:
                case B_OP_ERASE:
                case B_OP_SELECT:
                    std::memcpy(d, pixel, 4);
                    break;
                case B_OP_ALPHA: {
                    uint32 alpha = source.space == B_RGB32 ? 255 : pixel[3];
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
        }
    }
}

} // namespace platform

// The strokes of a one-pixel pen without antialiasing: lines of whole pixels.
#include "interface/painter/StrokeGatherer.h"

#include <cmath>
#include <cstdlib>

namespace platform {

// Walks from one rounded end to the other, both included, testing each pixel against the clipping,
// so clipping never shifts the line; a stroke of no length sets one pixel.
void StrokeGatherer::_Bresenham(float ax, float ay, float bx, float by)
{
    int32 x0 = int32(std::floor(ax + 0.5f)), y0 = int32(std::floor(ay + 0.5f));
    int32 x1 = int32(std::floor(bx + 0.5f)), y1 = int32(std::floor(by + 0.5f));
    int32 dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int32 dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int32 error = dx + dy;
    for (;;) {
        if (x0 >= fClip.left && x0 <= fClip.right && y0 >= fClip.top && y0 <= fClip.bottom) {
            Row(y0)[x0] = 255;
            _Touch(x0, y0, x0, y0);
        }
        if (x0 == x1 && y0 == y1)
            break;
        // Doubled once before either update, so both tests see the same error: from (0, 0) to (3,
        // 1) it runs 4, 2, 6, and y steps only at 2.
        int32 e2 = 2 * error;
        if (e2 >= dy)
            error += dy, x0 += sx;
        if (e2 <= dx)
            error += dx, y0 += sy;
    }
}

} // namespace platform

/*
 * Scans a screenshot for pixels of one exact colour to get their bounding box, then walks that
 * box's edges inward ring by ring to decide whether they form a closed frame.
 */
#include "FocusMark.h"

#include <algorithm>

namespace test {

namespace {

bool IsFocusBlue(const Screenshot& shot, int x, int y)
{
    const unsigned char* pixel = shot.At(x, y);
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 229;
}

} // namespace

FocusMark FindFocusMark(const Screenshot& shot, int thickness)
{
    FocusMark mark;
    if (!shot.Valid())
        return mark;
    // Starting at width and height lets the first match lower both through min; right and bottom
    // already start at -1.
    mark.left = shot.width;
    mark.top = shot.height;
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            if (!IsFocusBlue(shot, x, y))
                continue;
            mark.found = true;
            mark.left = std::min(mark.left, x);
            mark.right = std::max(mark.right, x);
            mark.top = std::min(mark.top, y);
            mark.bottom = std::max(mark.bottom, y);
        }
    }
    if (!mark.found)
        return FocusMark();
    // The strict comparison demands room inside the frame: at thickness 1 the box must be at least
    // 3 x 3.
    mark.closed = mark.Width() > 2 * thickness && mark.Height() > 2 * thickness;
    for (int ring = 0; ring < thickness && mark.closed; ring++) {
        const int left = mark.left + ring, right = mark.right - ring;
        const int top = mark.top + ring, bottom = mark.bottom - ring;
        for (int x = left; x <= right && mark.closed; x++)
            mark.closed = IsFocusBlue(shot, x, top) && IsFocusBlue(shot, x, bottom);
        for (int y = top; y <= bottom && mark.closed; y++)
            mark.closed = IsFocusBlue(shot, left, y) && IsFocusBlue(shot, right, y);
    }
    return mark;
}

} // namespace test

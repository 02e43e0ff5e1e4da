// Where a screenshot shows the controls' keyboard-focus mark: the box that
// its blue pixels (0, 0, 229) fill, and whether they draw a closed frame
// round it, every pixel of its edges blue, as many pixels thick as asked.
// An underline or a stray dot is no closed frame; nothing blue, no box.
#pragma once

#include "Compositor.h"

namespace test {

struct FocusMark {
    bool found = false;
    int left = 0, top = 0, right = -1, bottom = -1;
    bool closed = false;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

FocusMark FindFocusMark(const Screenshot& shot, int thickness = 1);

} // namespace test

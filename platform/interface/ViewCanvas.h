// ViewCanvas: the pixels a tree of views draws into, with the one painter
// they share.
//
// A window has one for its backing store, a bitmap that accepts views one
// for its pixels. The painter holds the drawing state of one view at a time
// (current); a view that draws while another is current makes itself current
// first (BView::_Prepare), which sets the painter's origin, clipping and
// colours from the view. Anything that changes what a view may touch (a
// move, a resize, hiding, attaching, the start or end of an update) drops
// the current view, so the next drawing call recomputes its clipping.
//
// Regions and sizes here are in canvas pixels (units); the buffer is the
// canvas drawn at the painter's scale, which is 1 but for windows on a
// scaled display.
//
// Guarded by the lock of the window or bitmap that owns it.
#pragma once

#include "interface/painter/Painter.h"

#include <Message.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BView;

namespace platform {

// A list of disjoint pixel rectangles (inclusive edges).
class PixelRegion {
public:
    PixelRegion() = default;
    explicit PixelRegion(const IntRect& rect) { Include(rect); }

    void Include(const IntRect& rect); // adds rect, keeping the list disjoint
    void Intersect(const IntRect& rect);
    void Intersect(const PixelRegion& other);
    void Exclude(const IntRect& rect);
    void MakeEmpty() { fRects.clear(); }
    bool IsEmpty() const { return fRects.empty(); }
    IntRect Bounds() const;
    bool Contains(int32 x, int32 y) const;

    const std::vector<IntRect>& Rects() const { return fRects; }

private:
    std::vector<IntRect> fRects;
};

// Pixels covered by a rectangle in canvas coordinates: those whose centre
// lies inside, so (0, 0, 9, 9) covers 10 x 10 pixels.
IntRect PixelsOf(const BRect& rect);
inline BRect RectOf(const IntRect& r)
{
    return BRect(r.left, r.top, r.right, r.bottom);
}

struct ViewCanvas {
    Painter painter;
    PixelBuffer buffer;
    // The canvas's size in units.
    int32 width = 0;
    int32 height = 0;
    // The view whose state the painter holds, or null.
    BView* current = nullptr;
    // During an update: the pixels being redrawn; drawing is clipped to them.
    bool updating = false;
    PixelRegion updateRegion;
    // Areas changed outside the painter's knowledge (a resize, SetBits), to
    // send to the screen with what the painter reports.
    PixelRegion extraDirty;
    // A window's backing store (a bitmap keeps its own pixels).
    std::vector<uint8> storage;
    // A window's areas waiting to be redrawn, and whether an update message
    // is on its way to the window's thread.
    PixelRegion invalid;
    bool updatePosted = false;

    // Makes no view current (after flushing what it drew).
    void Release()
    {
        painter.Flush();
        current = nullptr;
    }
    // A bitmap's pixels, at scale 1.
    void SetBuffer(uint8* bits, int32 width, int32 height, int32 bytesPerRow);
    // A window's backing store (in storage) for width x height units at
    // scale; the old pixels are kept where both overlap, the rest is white.
    // Without memory for the new store the old one stays and this is false.
    bool SetBackingStore(int32 width, int32 height, float scale);
    // Pixels of the buffer changed since the last call (flushing first), or
    // false.
    bool TakeDirty(PixelRegion* region);
};

// A command-key shortcut of a window's own (BWindow::AddShortcut).
struct WindowShortcut {
    uint32 key; // lower case
    uint32 modifiers; // besides the command key: B_SHIFT_KEY, B_OPTION_KEY
    std::unique_ptr<BMessage> message;
    BHandler* target;
};

} // namespace platform

/*
 * Works out which pixels views may draw on or must redraw, and looks after the buffer they are
 * drawn in. A PixelRegion cuts from each new rectangle what its list already covers, so the other
 * set operations can go rectangle by rectangle. ViewCanvas ties such regions to the painter and
 * needs pixels from SetBuffer() or SetBackingStore() before TakeDirty() can report changes. Queued
 * drawing is flushed before a backing store is replaced or its changes are collected; otherwise it
 * would be missing from the result.
 */
#include "interface/ViewCanvas.h"

#include "display/DisplayScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Without overlap the result has left > right or top > bottom, so callers test IsValid() before
// using it.
IntRect Intersection(const IntRect& a, const IntRect& b)
{
    return IntRect { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

// Appends the parts of rect outside cut (up to four) to out.
void Subtract(const IntRect& rect, const IntRect& cut, std::vector<IntRect>& out)
{
    IntRect overlap = Intersection(rect, cut);
    if (!overlap.IsValid()) {
        out.push_back(rect);
        return;
    }
    // The strips above and below take rect's full width, the side pieces only the overlap's rows,
    // so no two pieces share a pixel. Cutting (3, 3, 5, 5) from (0, 0, 9, 9) gives (0, 0, 9, 2),
    // (0, 6, 9, 9), (0, 3, 2, 5) and (6, 3, 9, 5).
    if (rect.top < overlap.top)
        out.push_back(IntRect { rect.left, rect.top, rect.right, overlap.top - 1 });
    if (overlap.bottom < rect.bottom)
        out.push_back(IntRect { rect.left, overlap.bottom + 1, rect.right, rect.bottom });
    if (rect.left < overlap.left)
        out.push_back(IntRect { rect.left, overlap.top, overlap.left - 1, overlap.bottom });
    if (overlap.right < rect.right)
        out.push_back(IntRect { overlap.right + 1, overlap.top, rect.right, overlap.bottom });
}

} // namespace

void PixelRegion::Include(const IntRect& rect)
{
    if (!rect.IsValid())
        return;
    // Keep the list disjoint: add only the parts not covered yet.
    std::vector<IntRect> pieces { rect };
    for (const IntRect& existing : fRects) {
        std::vector<IntRect> next;
        for (const IntRect& piece : pieces)
            Subtract(piece, existing, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    fRects.insert(fRects.end(), pieces.begin(), pieces.end());
}

void PixelRegion::Intersect(const IntRect& rect)
{
    std::vector<IntRect> kept;
    for (const IntRect& r : fRects) {
        IntRect i = Intersection(r, rect);
        if (i.IsValid())
            kept.push_back(i);
    }
    fRects.swap(kept);
}

void PixelRegion::Intersect(const PixelRegion& other)
{
    // Both lists are disjoint, so the pairwise overlaps are too and can be appended without
    // Include().
    std::vector<IntRect> kept;
    for (const IntRect& a : fRects) {
        for (const IntRect& b : other.fRects) {
            IntRect i = Intersection(a, b);
            if (i.IsValid())
                kept.push_back(i);
        }
    }
    fRects.swap(kept);
}

void PixelRegion::Exclude(const IntRect& rect)
{
    if (!rect.IsValid())
        return;
    std::vector<IntRect> kept;
    for (const IntRect& r : fRects)
        Subtract(r, rect, kept);
    fRects.swap(kept);
}

IntRect PixelRegion::Bounds() const
{
    if (fRects.empty())
        return IntRect {};
    IntRect bounds = fRects.front();
    for (const IntRect& r : fRects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

bool PixelRegion::Contains(int32 x, int32 y) const
{
    for (const IntRect& r : fRects) {
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return true;
    }
    return false;
}

IntRect PixelsOf(const BRect& rect)
{
    if (!rect.IsValid())
        return IntRect {};
    // A centre exactly on an edge counts as inside at either end: 2.5 to 7.5 gives 2 to 8, while
    // 2.6 to 7.4 gives 3 to 7.
    return IntRect { int32(std::ceil(rect.left - 0.5f)), int32(std::ceil(rect.top - 0.5f)),
        int32(std::floor(rect.right + 0.5f)), int32(std::floor(rect.bottom + 0.5f)) };
}

void ViewCanvas::SetBuffer(uint8* bits, int32 newWidth, int32 newHeight, int32 bytesPerRow)
{
    current = nullptr;
    width = newWidth;
    height = newHeight;
    buffer = PixelBuffer { bits, newWidth, newHeight, bytesPerRow };
    painter.SetTarget(buffer);
}

bool ViewCanvas::SetBackingStore(int32 newWidth, int32 newHeight, float scale)
{
    const int32 pixelsWide = std::max(ScaledEdge(float(newWidth), scale), 1);
    const int32 pixelsHigh = std::max(ScaledEdge(float(newHeight), scale), 1);
    std::vector<uint8> pixels;
    try {
        // Allocated before anything is changed, so a failure leaves buffer, painter and current
        // view as they were.
        pixels.assign(size_t(pixelsWide) * pixelsHigh * 4, 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Queued drawing has to reach the old pixels before they are copied. Rows go one at a time
    // because the two stores may differ in bytes per row.
    Release();
    for (int32 y = 0; y < std::min(buffer.height, pixelsHigh); y++) {
        std::memcpy(pixels.data() + size_t(y) * pixelsWide * 4,
            storage.data() + size_t(y) * buffer.bytesPerRow,
            size_t(std::min(buffer.width, pixelsWide)) * 4);
    }
    // The old pixels now live in the local vector and are freed on return, after the painter has
    // its new target.
    storage.swap(pixels);
    width = newWidth;
    height = newHeight;
    buffer = PixelBuffer { storage.data(), pixelsWide, pixelsHigh, pixelsWide * 4 };
    if (painter.Scale() != scale)
        painter.SetScale(scale);
    painter.SetTarget(buffer);
    return true;
}

bool ViewCanvas::TakeDirty(PixelRegion* region)
{
    painter.Flush();
    region->MakeEmpty();
    IntRect changed;
    if (painter.TakeChangedBounds(&changed))
        region->Include(changed);
    // extraDirty is in canvas units and is converted here; the painter's own bounds go in as they
    // come.
    for (const IntRect& r : extraDirty.Rects())
        region->Include(painter.BufferPixels(r));
    extraDirty.MakeEmpty();
    region->Intersect(IntRect { 0, 0, buffer.width - 1, buffer.height - 1 });
    return !region->IsEmpty();
}

} // namespace platform

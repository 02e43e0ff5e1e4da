// BBitmap: pixels in memory, optionally with views that draw into them.
//
// A bitmap that accepts views has a looper of its own (never run, no
// thread) whose lock guards its views: Lock() and a child view's
// LockLooper() take that lock, never a window's. Views draw into the
// bitmap's pixels through the software painter; Bits() first composites
// what they drew. A bitmap that does not accept views has no lock, and its
// pixels are the caller's to guard.
//
// Rows are BytesPerRow() apart: 4 bytes a pixel for the 32-bit spaces (B,
// G, R, A in memory), one byte a pixel rounded up to 4 for B_CMAP8 (indices
// into the system colour map, kernel/SystemColorMap.h).
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

#include <memory>
#include <new>

class BView;
class BLooper;

namespace platform {
struct ViewCanvas;
}

enum {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
    B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
    B_BITMAP_NO_SERVER_LINK = 0x00000100,
};

constexpr int32 B_ANY_BYTES_PER_ROW = -1;

class BBitmap {
public:
    BBitmap(
        BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
    BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
    virtual ~BBitmap();

    // Creation may fail (memory, or a test's fault switch): new then gives
    // null, which callers test.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    // B_OK, or B_NO_MEMORY / B_BAD_VALUE when the bitmap could not be made;
    // such a bitmap has no pixels (Bits() is null).
    status_t InitCheck() const { return fInitStatus; }
    bool IsValid() const { return fInitStatus == B_OK; }

    // The pixels, after the drawing of the bitmap's views has been
    // composited.
    void* Bits() const;
    int32 BitsLength() const { return fBitsLength; }
    int32 BytesPerRow() const { return fBytesPerRow; }
    color_space ColorSpace() const { return fSpace; }
    BRect Bounds() const { return fBounds; }
    uint32 Flags() const { return fFlags; }

    // Writes length bytes of data, given in space, at byte offset of the
    // pixels, converting between the 32-bit spaces and B_CMAP8 when they
    // differ. Fast for one pixel at a time.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);
    status_t ImportBits(
        const void* data, int32 length, int32 bytesPerRow, int32 offset, color_space space);
    status_t ImportBits(const BBitmap* source);

    // Views (only for a bitmap that accepts them)
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;

    // The bitmap's own lock; false for a bitmap that does not accept views.
    bool Lock();
    void Unlock();
    bool IsLocked() const;
    // The bitmap's looper, for a bitmap that accepts views.
    BLooper* Looper() const { return fLooper; }

    // The layer's own: the painter's target and state for the views.
    platform::ViewCanvas* Canvas() const { return fCanvas.get(); }
    // The pixels for copying elsewhere. Pending drawing of the bitmap's views
    // is composited first when the calling thread holds the bitmap's lock or
    // can take it at once; when another thread holds it (a drawing thread in
    // the middle of a curve) the pixels are read as they are, since the
    // painter must not be touched without that lock.
    const uint8* PixelsForCopy() const;

private:
    void _Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);

    BRect fBounds;
    color_space fSpace = B_NO_COLOR_SPACE;
    uint32 fFlags = 0;
    int32 fBytesPerRow = 0;
    int32 fBitsLength = 0;
    status_t fInitStatus = B_NO_INIT;
    std::unique_ptr<uint8[]> fBits;
    BLooper* fLooper = nullptr;
    BView* fTopView = nullptr;
    std::unique_ptr<platform::ViewCanvas> fCanvas;
};

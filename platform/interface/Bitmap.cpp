#include <Bitmap.h>

#include "app/LooperRecord.h"
#include "interface/FailureSwitch.h"
#include "interface/painter/SharedPixels.h"
#include "interface/ViewCanvas.h"
#include "kernel/KillPoint.h"
#include "kernel/SystemColorMap.h"

#include <Errors.h>
#include <Looper.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void* BBitmap::operator new(std::size_t size) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kBitmap, size);
}

void* BBitmap::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kBitmap, size);
}

void BBitmap::operator delete(void* pointer) noexcept
{
    ::operator delete(pointer);
}

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
    uint32 flags = 0;
    if (acceptsViews)
        flags |= B_BITMAP_ACCEPTS_VIEWS;
    if (needsContiguous)
        flags |= B_BITMAP_IS_CONTIGUOUS;
    _Init(bounds, flags, space, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
    _Init(bounds, flags, space, bytesPerRow);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
    if (source == nullptr || !source->IsValid()) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    uint32 flags = 0;
    if (acceptsViews)
        flags |= B_BITMAP_ACCEPTS_VIEWS;
    if (needsContiguous)
        flags |= B_BITMAP_IS_CONTIGUOUS;
    _Init(source->Bounds(), flags, source->ColorSpace(), source->BytesPerRow());
    if (IsValid())
        std::memcpy(fBits.get(), source->PixelsForCopy(), size_t(fBitsLength));
}

// Sizes are worked out in 64 bits: a large bitmap's length does not fit
// in 32, and a wrapped product would make a bitmap that claims pixels it
// does not have.
static int64 BytesPerPixelRow(color_space space, int64 width)
{
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        return width * 4;
    case B_RGB24:
        return (width * 3 + 3) & ~int64(3);
    case B_CMAP8:
    case B_GRAY8:
        return (width + 3) & ~int64(3);
    case B_GRAY1:
        return ((width + 31) / 32) * 4;
    default:
        return -1;
    }
}

void BBitmap::_Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
    fBounds = BRect(std::round(bounds.left), std::round(bounds.top), std::round(bounds.right),
        std::round(bounds.bottom));
    fSpace = space;
    fFlags = flags;
    // Measured in doubles first, so that huge or non-finite bounds are
    // refused before anything is converted to an integer.
    const double widthSpan = double(fBounds.right) - double(fBounds.left);
    const double heightSpan = double(fBounds.bottom) - double(fBounds.top);
    if (!fBounds.IsValid() || !(widthSpan < 32768) || !(heightSpan < 32768)) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    const int64 width = int64(widthSpan) + 1, height = int64(heightSpan) + 1;
    const int64 rowBytes = BytesPerPixelRow(space, width);
    if (rowBytes < 0) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    // Rows start on 4-byte boundaries, whatever was asked: 32-bit pixels
    // are read and written whole (painter/SharedPixels.h).
    const int64 rowStride = ((bytesPerRow >= rowBytes ? bytesPerRow : rowBytes) + 3) & ~int64(3);
    // BitsLength() is an int32: a bitmap longer than that cannot be held.
    if (rowStride * height > INT32_MAX) {
        fInitStatus = B_NO_MEMORY;
        return;
    }
    fBytesPerRow = int32(rowStride);
    fBitsLength = int32(rowStride * height);
    fBits.reset(new (std::nothrow) uint8[size_t(fBitsLength)]);
    if (fBits == nullptr) {
        fInitStatus = B_NO_MEMORY;
        fBitsLength = 0;
        return;
    }
    std::memset(fBits.get(), (flags & B_BITMAP_CLEAR_TO_WHITE) ? 0xff : 0, size_t(fBitsLength));

    const bool drawable = space == B_RGB32 || space == B_RGBA32;
    if ((flags & B_BITMAP_ACCEPTS_VIEWS) && drawable) {
        // A looper with no thread: only its lock is used. It is made
        // locked by this thread and handed over unlocked once set up.
        fLooper = new BLooper("offscreen bitmap");
        fCanvas = std::make_unique<platform::ViewCanvas>();
        fCanvas->SetBuffer(fBits.get(), int32(width), int32(height), fBytesPerRow);
        // A drawing into a bitmap may be millions of strokes (a window's
        // drawing never is): they are rasterised beside the drawing thread.
        fCanvas->painter.SetStrokeWorker(true);
        fTopView = ::new BView(fBounds.OffsetToCopy(0, 0), nullptr, B_FOLLOW_NONE, 0);
        fTopView->fViewColor = B_TRANSPARENT_COLOR;
        fTopView->_Attach(nullptr, this, fLooper, fCanvas.get());
        // A drawing thread killed while it draws ends holding the lock with
        // strokes still gathered: they go into the pixels before the lock
        // is free, as an unlock would put them, so the next holder finds
        // the picture as it stood and nothing waiting to be drawn over what
        // it does (a clear, above all).
        platform::SetLockHolderEndedHook(
            fLooper,
            [](void* canvas) { static_cast<platform::ViewCanvas*>(canvas)->painter.Flush(); },
            fCanvas.get());
        fLooper->Unlock();
    }
    fInitStatus = B_OK;
}

BBitmap::~BBitmap()
{
    if (fLooper != nullptr) {
        fLooper->Lock();
        fTopView->_CallDetached();
        delete fTopView;
        fTopView = nullptr;
        fLooper->Quit(); // never run: deleted at once
        fLooper = nullptr;
    }
}

const uint8* BBitmap::PixelsForCopy() const
{
    // The painter is only looked at under the bitmap's lock: another thread
    // may be drawing through it right now.
    if (fCanvas != nullptr) {
        if (fLooper->IsLocked())
            fCanvas->painter.Flush();
        else if (fLooper->LockWithTimeout(0) == B_OK) {
            fCanvas->painter.Flush();
            fLooper->Unlock();
        }
    }
    return fBits.get();
}

void* BBitmap::Bits() const
{
    platform::KillPoint();
    return const_cast<uint8*>(PixelsForCopy());
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
    if (fBits == nullptr || data == nullptr || length <= 0 || offset < 0 || offset >= fBitsLength)
        return;
    // Pending strokes go first so that the order of drawing is kept; they
    // are left alone when another thread holds the bitmap (its painter is
    // that thread's while it draws).
    if (fCanvas != nullptr && fLooper->IsLocked())
        fCanvas->painter.Flush();
    uint8* out = fBits.get() + offset;
    const int32 room = fBitsLength - offset;
    const uint8* in = static_cast<const uint8*>(data);
    const bool out32 = fSpace == B_RGB32 || fSpace == B_RGBA32;
    const bool in32 = space == B_RGB32 || space == B_RGBA32;

    if (out32 && (in32 || space == fSpace) && offset % 4 == 0) {
        // Whole pixels, each stored at once: the program clears its image
        // this way while a drawing may be stroking into it.
        const int32 bytes = std::min(length, room);
        int32 i = 0;
        for (; i + 4 <= bytes; i += 4) {
            uint32 value;
            std::memcpy(&value, in + i, 4);
            platform::StorePixel(out + i, value);
        }
        std::memcpy(out + i, in + i, size_t(bytes - i));
    } else if (space == fSpace || (in32 && out32)) {
        std::memcpy(out, in, size_t(std::min(length, room)));
    } else if (in32 && fSpace == B_CMAP8) {
        for (int32 i = 0; i + 3 < length && i / 4 < room; i += 4) {
            out[i / 4]
                = platform::IndexForColor(make_color(in[i + 2], in[i + 1], in[i], in[i + 3]));
        }
    } else if (space == B_CMAP8 && out32) {
        const rgb_color* map = platform::SystemColorMap();
        for (int32 i = 0; i < length && 4 * i + 3 < room; i++) {
            const rgb_color c = map[in[i]];
            out[4 * i] = c.blue, out[4 * i + 1] = c.green, out[4 * i + 2] = c.red;
            out[4 * i + 3] = c.alpha;
        }
    } else if (space == B_RGB24 && out32) {
        for (int32 i = 0; i + 2 < length && (i / 3) * 4 + 3 < room; i += 3) {
            uint8* pixel = out + (i / 3) * 4;
            pixel[0] = in[i], pixel[1] = in[i + 1], pixel[2] = in[i + 2], pixel[3] = 255;
        }
    }
}

status_t BBitmap::ImportBits(
    const void* data, int32 length, int32 bytesPerRow, int32 offset, color_space space)
{
    if (fBits == nullptr || data == nullptr)
        return B_BAD_VALUE;
    if (space == fSpace && (bytesPerRow == fBytesPerRow || bytesPerRow == B_ANY_BYTES_PER_ROW)) {
        SetBits(data, length, offset, space);
        return B_OK;
    }
    if (space != fSpace
        && !((space == B_RGB32 || space == B_RGBA32) && (fSpace == B_RGB32 || fSpace == B_RGBA32)))
        return B_BAD_VALUE;
    if (bytesPerRow == B_ANY_BYTES_PER_ROW)
        bytesPerRow = fBytesPerRow;
    if (bytesPerRow <= 0)
        return B_BAD_VALUE;
    const int32 rows = fBounds.IntegerHeight() + 1;
    const int32 copy = std::min(bytesPerRow, fBytesPerRow);
    const uint8* in = static_cast<const uint8*>(data);
    for (int32 y = 0; y < rows && int64(y) * bytesPerRow + copy <= int64(length); y++)
        std::memcpy(
            fBits.get() + size_t(y) * fBytesPerRow, in + size_t(y) * bytesPerRow, size_t(copy));
    return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* source)
{
    if (source == nullptr || !source->IsValid())
        return B_BAD_VALUE;
    return ImportBits(source->PixelsForCopy(), source->BitsLength(), source->BytesPerRow(), 0,
        source->ColorSpace());
}

void BBitmap::AddChild(BView* view)
{
    if (fTopView == nullptr || view == nullptr)
        return;
    if (!Lock())
        return;
    fTopView->AddChild(view);
    Unlock();
}

bool BBitmap::RemoveChild(BView* view)
{
    if (fTopView == nullptr || !Lock())
        return false;
    const bool removed = fTopView->RemoveChild(view);
    Unlock();
    return removed;
}

int32 BBitmap::CountChildren() const
{
    return fTopView != nullptr ? fTopView->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
    return fTopView != nullptr ? fTopView->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
    return fTopView != nullptr ? fTopView->FindView(name) : nullptr;
}

BView* BBitmap::FindView(BPoint point) const
{
    if (fTopView == nullptr)
        return nullptr;
    for (int32 i = fTopView->CountChildren() - 1; i >= 0; i--) {
        BView* child = fTopView->ChildAt(i);
        if (child->Frame().Contains(point))
            return child;
    }
    return nullptr;
}

bool BBitmap::Lock()
{
    return fLooper != nullptr && fLooper->Lock();
}

void BBitmap::Unlock()
{
    if (fLooper == nullptr || !fLooper->IsLocked())
        return;
    fCanvas->painter.Flush();
    fLooper->Unlock();
}

bool BBitmap::IsLocked() const
{
    return fLooper != nullptr && fLooper->IsLocked();
}

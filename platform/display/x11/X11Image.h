// Client-side images through which window pixels reach the server.
//
// An UploadImage is as large as its window and holds pixels in the server's
// format. On the display thread, while the uploading thread (the one holding
// the window's lock) waits, X11Window converts the dirty rectangles of the
// backing store into it with Fill and sends them with Put: through MIT-SHM
// when the server offers it and the area is large (the server reads the
// shared segment directly), through plain XPutImage otherwise. Finish
// returns once the server is done with the pixels, so the next Fill may
// overwrite them.
#pragma once

#include <SupportDefs.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// XShm.h needs the types of Xlib.h above it.
#include <X11/extensions/XShm.h>

#include <memory>

namespace platform::x11 {

// True when the server offers MIT-SHM and a segment can really be attached
// (it cannot from another machine). Display thread, or before it starts.
bool ProbeSharedMemory(::Display* display, Visual* visual, int depth);

class UploadImage {
public:
    // Display thread. Returns null only when no memory is left.
    static std::unique_ptr<UploadImage> Create(
        ::Display* display, Visual* visual, int depth, bool useSharedMemory, int width, int height);
    ~UploadImage(); // display thread

    UploadImage(const UploadImage&) = delete;
    UploadImage& operator=(const UploadImage&) = delete;

    int Width() const { return fImage->width; }
    int Height() const { return fImage->height; }
    bool UsesSharedMemory() const { return fShmInfo.shmaddr != nullptr; }

    // Any thread (no X call): converts the rectangle (x, y, width, height) of
    // a buffer of 32-bit pixels (blue, green, red, alpha in memory) whose
    // top-left pixel is at bits into the same rectangle of this image.
    void Fill(const uint8* bits, int32 bytesPerRow, int x, int y, int width, int height);

    // Display thread: sends the rectangle to the same place of drawable.
    void Put(Drawable drawable, GC gc, int x, int y, int width, int height);
    // Display thread: waits until the server has carried out every request
    // so far, Puts included.
    void Finish();

private:
    UploadImage() = default;

    ::Display* fDisplay = nullptr;
    XImage* fImage = nullptr;
    XShmSegmentInfo fShmInfo {};
    bool fNativeLayout = false;
    // Below this an area goes by plain XPutImage even when shared memory is
    // there (measured on a local server: no faster through the segment).
    static constexpr size_t kSmallAreaBytes = 64 * 1024;
    // Shifts and widths of the colour channels for the general conversion.
    int fRedShift = 0, fGreenShift = 0, fBlueShift = 0;
    int fRedBits = 8, fGreenBits = 8, fBlueBits = 8;
};

} // namespace platform::x11

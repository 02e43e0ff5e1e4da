#include "display/x11/X11Image.h"

#include "display/x11/X11Connection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::x11 {

namespace {

void MaskShape(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    if (mask == 0)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        (*shift)++;
    }
    while (mask & 1) {
        mask >>= 1;
        (*bits)++;
    }
}

// An 8-bit channel value in a channel of the given width.
unsigned long Scale(uint8 value, int bits)
{
    return bits <= 8 ? (unsigned long)(value >> (8 - bits)) : (unsigned long)value << (bits - 8);
}

// Attaches a fresh segment of the given size to the server; false when the
// server refuses (a remote display) or the system has no segment left.
bool AttachSegment(::Display* display, XShmSegmentInfo* info, size_t size)
{
    info->shmid = shmget(IPC_PRIVATE, std::max<size_t>(size, 1), IPC_CREAT | 0600);
    if (info->shmid < 0)
        return false;
    void* address = shmat(info->shmid, nullptr, 0);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): shmat's documented failure value
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(info->shmid, IPC_RMID, nullptr);
        return false;
    }
    info->shmaddr = static_cast<char*>(address);
    info->readOnly = True;
    bool attached;
    {
        ErrorTrap trap(display);
        attached = XShmAttach(display, info) && trap.Sync();
    }
    // Marked for removal now, the segment goes away with its last user even
    // if this process dies.
    shmctl(info->shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(info->shmaddr);
        info->shmaddr = nullptr;
    }
    return attached;
}

} // namespace

bool ProbeSharedMemory(::Display* display, Visual*, int)
{
    int opcode, event, error;
    if (!XQueryExtension(display, "MIT-SHM", &opcode, &event, &error))
        return false;
    int major, minor;
    Bool pixmaps;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps))
        return false;
    XShmSegmentInfo info {};
    if (!AttachSegment(display, &info, 4096))
        return false;
    XShmDetach(display, &info);
    XSync(display, False);
    shmdt(info.shmaddr);
    return true;
}

std::unique_ptr<UploadImage> UploadImage::Create(
    ::Display* display, Visual* visual, int depth, bool useSharedMemory, int width, int height)
{
    std::unique_ptr<UploadImage> image(new (std::nothrow) UploadImage());
    if (!image)
        return nullptr;
    image->fDisplay = display;
    width = std::max(width, 1);
    height = std::max(height, 1);

    if (useSharedMemory) {
        XImage* x = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr,
            &image->fShmInfo, unsigned(width), unsigned(height));
        if (x) {
            if (AttachSegment(display, &image->fShmInfo, size_t(x->bytes_per_line) * height)) {
                x->data = image->fShmInfo.shmaddr;
                image->fImage = x;
            } else {
                XDestroyImage(x);
            }
        }
    }
    if (!image->fImage) {
        image->fShmInfo = {};
        XImage* x = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
            unsigned(width), unsigned(height), 32, 0);
        if (!x)
            return nullptr;
        x->data = static_cast<char*>(calloc(size_t(x->bytes_per_line), size_t(height)));
        if (!x->data) {
            XDestroyImage(x);
            return nullptr;
        }
        image->fImage = x;
    }

    XImage* x = image->fImage;
    image->fNativeLayout = x->bits_per_pixel == 32 && x->byte_order == LSBFirst
        && x->red_mask == 0xff0000 && x->green_mask == 0xff00 && x->blue_mask == 0xff;
    MaskShape(x->red_mask, &image->fRedShift, &image->fRedBits);
    MaskShape(x->green_mask, &image->fGreenShift, &image->fGreenBits);
    MaskShape(x->blue_mask, &image->fBlueShift, &image->fBlueBits);
    return image;
}

UploadImage::~UploadImage()
{
    if (!fImage)
        return;
    if (fShmInfo.shmaddr) {
        XShmDetach(fDisplay, &fShmInfo);
        XSync(fDisplay, False);
        fImage->data = nullptr;
        XDestroyImage(fImage);
        shmdt(fShmInfo.shmaddr);
    } else {
        XDestroyImage(fImage); // frees the calloc'ed data too
    }
}

void UploadImage::Fill(const uint8* bits, int32 bytesPerRow, int x, int y, int width, int height)
{
    int right = std::min(x + width, fImage->width);
    int bottom = std::min(y + height, fImage->height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right <= x || bottom <= y)
        return;

    if (fNativeLayout) {
        size_t rowBytes = size_t(right - x) * 4;
        for (int row = y; row < bottom; row++) {
            memcpy(fImage->data + size_t(row) * fImage->bytes_per_line + size_t(x) * 4,
                bits + size_t(row) * bytesPerRow + size_t(x) * 4, rowBytes);
        }
        return;
    }
    // Any other visual (16-bit, a server of the other byte order): slow,
    // but right.
    for (int row = y; row < bottom; row++) {
        const uint8* source = bits + size_t(row) * bytesPerRow + size_t(x) * 4;
        for (int column = x; column < right; column++, source += 4) {
            unsigned long pixel = Scale(source[2], fRedBits) << fRedShift
                | Scale(source[1], fGreenBits) << fGreenShift
                | Scale(source[0], fBlueBits) << fBlueShift;
            XPutPixel(fImage, column, row, pixel);
        }
    }
}

void UploadImage::Put(Drawable drawable, GC gc, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Shared memory saves copying many pixels; a small area travels as fast
    // in the request itself.
    bool small = size_t(width) * size_t(height) * 4 < kSmallAreaBytes;
    if (fShmInfo.shmaddr && !small) {
        XShmPutImage(
            fDisplay, drawable, gc, fImage, x, y, x, y, unsigned(width), unsigned(height), False);
    } else {
        // Xlib has copied the pixels into its request buffer when this returns.
        XPutImage(fDisplay, drawable, gc, fImage, x, y, x, y, unsigned(width), unsigned(height));
    }
}

void UploadImage::Finish()
{
    // The segment may be overwritten only once the server has read it.
    XSync(fDisplay, False);
}

} // namespace platform::x11

/*
 * Feeds synthetic mouse and key events into a window's headless counterpart and waits for the
 * window to work through them. An input helper gets that counterpart from NativeOf and does
 * nothing, or returns false, when there is none. The waiting helpers then end in WaitForIdle, a
 * synchronous message round trip to the window's own thread. View lookups hold the window lock
 * briefly and release it before any wait, since the window's thread needs that lock to dispatch.
 * The PNG writers all end in one function that takes BGRA rows.
 */
#include "Headless.h"

#include "Wait.h"

#include <Application.h>
#include <Messenger.h>
#include <OS.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace test {

namespace {
// Spent by the first StartHeadlessApp call, so the signature given in later calls has no effect.
std::once_flag sAppOnce;
}

void UseHeadlessDisplay()
{
    // The last argument makes setenv overwrite, so a value inherited from the shell does not win.
    setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
}

void RunAppInBackground(BApplication* app)
{
    // Nobody joins this thread, so app must stay alive for as long as its loop runs.
    std::thread([app] { app->Run(); }).detach();
    // Let the loop take over before the test goes on.
    BMessenger messenger(app);
    BMessage reply;
    BMessage ping('_PNG');
    // Blocks until the loop answers, with up to five seconds for delivery and five for the reply.
    // The result is not looked at, so after a timeout the test simply goes on.
    messenger.SendMessage(&ping, &reply, 5000000, 5000000);
}

void StartHeadlessApp(const char* signature)
{
    UseHeadlessDisplay();
    // Callers on other threads block here until the first one has finished, so none returns before
    // the application exists.
    std::call_once(sAppOnce, [signature] {
        // An application the test made itself is kept, and its loop is not started here; that
        // takes a call to RunAppInBackground.
        if (be_app != nullptr)
            return;
        BApplication* app = new BApplication(signature);
        RunAppInBackground(app);
    });
}

platform::HeadlessDisplay* Display()
{
    UseHeadlessDisplay();
    return platform::HeadlessDisplay::Get();
}

platform::HeadlessWindow* NativeOf(const BWindow* window)
{
    if (window == nullptr)
        return nullptr;
    // The cast yields null for a native window of another kind as well, so callers need just one
    // null check.
    return dynamic_cast<platform::HeadlessWindow*>(window->NativeWindow());
}

BView* FindView(BWindow* window, const char* name)
{
    if (window == nullptr || !window->Lock())
        return nullptr;
    BView* view = window->FindView(name);
    window->Unlock();
    // The lock is released by now, so the pointer holds only as long as nothing removes or deletes
    // the view.
    return view;
}

BPoint InWindow(BView* view, BPoint inView)
{
    // With a canvas origin of (10, 20), the view's point (5, 5) becomes (15, 25). No lock is taken
    // here; CenterOf calls this while holding the window's.
    return inView + view->_CanvasOrigin();
}

BPoint CenterOf(BWindow* window, const char* name)
{
    // Stays (-1, -1) when the window cannot be locked or has no such view, which Click recognises
    // by the negative x.
    BPoint center(-1, -1);
    if (window == nullptr || !window->Lock())
        return center;
    if (BView* view = window->FindView(name)) {
        BRect bounds = view->Bounds();
        // Both edges are added because the bounds of a scrolled view need not start at 0. Flooring
        // gives a whole pixel: edges 0 and 99 give 49, not 49.5.
        center = InWindow(view,
            BPoint(std::floor((bounds.left + bounds.right) / 2),
                std::floor((bounds.top + bounds.bottom) / 2)));
    }
    window->Unlock();
    return center;
}

bool WaitForIdle(BWindow* window, bigtime_t timeout)
{
    return WaitForIdle(BMessenger(window), timeout);
}

bool WaitForIdle(const BMessenger& messenger, bigtime_t timeout)
{
    // The timeout applies separately to delivery and reply in both rounds, so the call can take up
    // to four times timeout before it gives up.
    for (int round = 0; round < 2; round++) {
        BMessage ping('_IDL');
        BMessage reply;
        if (messenger.SendMessage(&ping, &reply, timeout, timeout) != B_OK)
            return false;
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout)
{
    // Microseconds become milliseconds, so 5000000 turns into 5000. Anything below 1000 turns into
    // 0, and the condition is then checked exactly once.
    return Eventually(condition, int(timeout / 1000), 1);
}

void MoveMouse(BWindow* window, BPoint where)
{
    if (auto* native = NativeOf(window))
        native->MoveMouse(where);
}

void PressMouse(BWindow* window, BPoint where, uint32 buttons, int32 clicks)
{
    if (auto* native = NativeOf(window))
        native->PressMouse(where, buttons, clicks);
}

void ReleaseMouse(BWindow* window, BPoint where)
{
    if (auto* native = NativeOf(window))
        native->ReleaseMouse(where);
}

bool ClickWithoutWaiting(BWindow* window, BPoint where, uint32 buttons, int32 clicks)
{
    auto* native = NativeOf(window);
    if (native == nullptr)
        return false;
    native->MoveMouse(where);
    native->PressMouse(where, buttons, clicks);
    native->ReleaseMouse(where);
    return true;
}

bool ClickAt(BWindow* window, BPoint where, uint32 buttons, int32 clicks)
{
    // The click may close the window (an alert's button, a menu item), so
    // the wait goes through a messenger taken while it surely exists.
    const BMessenger messenger(window);
    if (!ClickWithoutWaiting(window, where, buttons, clicks))
        return false;
    return WaitForIdle(messenger);
}

bool Click(BWindow* window, const char* viewName, uint32 buttons)
{
    BPoint center = CenterOf(window, viewName);
    // A view whose centre lies left of the window's edge is refused here too.
    if (center.x < 0)
        return false;
    return ClickAt(window, center, buttons);
}

bool DragMouse(BWindow* window, BPoint from, BPoint to, int32 steps, bigtime_t holdMicros)
{
    const BMessenger messenger(window);
    if (NativeOf(window) == nullptr)
        return false;
    MoveMouse(window, from);
    PressMouse(window, from);
    if (holdMicros > 0) {
        // Makes sure the press has been dispatched before the hold time starts, so the window
        // really sees the button down for holdMicros.
        if (!WaitForIdle(window))
            return false;
        snooze(holdMicros);
    }
    // Avoids a division by zero below and still makes one move, straight to the end point.
    if (steps < 1)
        steps = 1;
    for (int32 i = 1; i <= steps; i++) {
        // Going from x 0 to x 100 in 8 steps visits 12.5, 25 and so on; the last step, i == steps,
        // arrives at to before the release.
        BPoint at(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        MoveMouse(window, at);
    }
    ReleaseMouse(window, to);
    return WaitForIdle(messenger);
}

bool PressKeyWithoutWaiting(BWindow* window, const char* bytes, uint32 modifiers, int32 key)
{
    auto* native = NativeOf(window);
    if (native == nullptr)
        return false;
    native->TypeKey(bytes, modifiers, key);
    return true;
}

bool PressKey(BWindow* window, const char* bytes, uint32 modifiers, int32 key)
{
    const BMessenger messenger(window);
    return PressKeyWithoutWaiting(window, bytes, modifiers, key) && WaitForIdle(messenger);
}

bool TypeText(BWindow* window, const char* utf8)
{
    const BMessenger messenger(window);
    auto* native = NativeOf(window);
    if (native == nullptr || utf8 == nullptr)
        return false;
    for (const char* p = utf8; *p != 0;) {
        // One UTF-8 character: a lead byte and its continuation bytes.
        const char* end = p + 1;
        // Continuation bytes have the form 10xxxxxx. For C3 A9 the second byte masks to 0x80, so
        // both go out as one key. The terminating zero does not match, which stops the scan at the
        // end of the string.
        while ((uint8(*end) & 0xc0) == 0x80)
            end++;
        native->TypeKey(std::string(p, end));
        p = end;
    }
    return WaitForIdle(messenger);
}

bool Shortcut(BWindow* window, char key, uint32 extraModifiers)
{
    const char bytes[2] = { key, 0 };
    // Sends the command and the control modifier together, with extraModifiers added on top.
    return PressKey(window, bytes, B_COMMAND_KEY | B_CONTROL_KEY | extraModifiers);
}

void CloseBox(BWindow* window)
{
    if (auto* native = NativeOf(window))
        native->Close();
}

rgb_color WindowPixel(BWindow* window, int32 x, int32 y)
{
    auto* native = NativeOf(window);
    return native != nullptr ? native->PixelAt(x, y) : make_color(0, 0, 0, 0);
}

rgb_color BitmapPixel(const BBitmap* bitmap, int32 x, int32 y)
{
    const uint8* bits = bitmap->PixelsForCopy();
    // IntegerWidth() is right minus left, so it is the last valid column: a bitmap ten pixels wide
    // reports 9, and x == 9 is still inside.
    if (bits == nullptr || x < 0 || y < 0 || x > bitmap->Bounds().IntegerWidth()
        || y > bitmap->Bounds().IntegerHeight())
        return make_color(0, 0, 0, 0);
    // Assumes four bytes per pixel in the order blue, green, red, alpha. With 40 bytes per row,
    // pixel (2, 1) starts at byte 48.
    const uint8* p = bits + size_t(y) * bitmap->BytesPerRow() + size_t(x) * 4;
    return make_color(p[2], p[1], p[0], p[3]);
}

status_t WritePNG(const char* path, const uint8* bgra, int32 width, int32 height, int32 bytesPerRow)
{
    if (bgra == nullptr || width <= 0 || height <= 0)
        return B_BAD_VALUE;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return B_ERROR;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so it
    // must come before the calls that write. The info test comes first because png itself may be
    // null.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return B_ERROR;
    }
    png_init_io(png, file);
    // Three channels are written and the alpha byte is dropped, so the picture comes out opaque.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8> row(size_t(width) * 3);
    for (int32 y = 0; y < height; y++) {
        const uint8* in = bgra + size_t(y) * bytesPerRow;
        for (int32 x = 0; x < width; x++) {
            // Swaps blue and red: the bytes 10 20 30 FF become 30 20 10.
            row[3 * x] = in[4 * x + 2];
            row[3 * x + 1] = in[4 * x + 1];
            row[3 * x + 2] = in[4 * x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a failing close counts as a failed write.
    return std::fclose(file) == 0 ? B_OK : B_ERROR;
}

status_t WritePNG(const char* path, BWindow* window)
{
    auto* native = NativeOf(window);
    if (native == nullptr)
        return B_BAD_VALUE;
    int32 width, height;
    std::vector<uint8> pixels = native->Pixels(&width, &height);
    // The display's rows are taken as tightly packed, width * 4 bytes each.
    return WritePNG(path, pixels.data(), width, height, width * 4);
}

status_t WritePNG(const char* path, const BBitmap* bitmap)
{
    // The row conversion reads four bytes per pixel, so bitmaps in other colour spaces are
    // refused.
    if (bitmap == nullptr || !bitmap->IsValid()
        || (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32))
        return B_BAD_VALUE;
    // Bounds are inclusive: 0 to 9 gives an integer width of 9 but ten pixels.
    return WritePNG(path, bitmap->PixelsForCopy(), bitmap->Bounds().IntegerWidth() + 1,
        bitmap->Bounds().IntegerHeight() + 1, bitmap->BytesPerRow());
}

} // namespace test

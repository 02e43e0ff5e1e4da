// Driving the interface kit on the in-memory display, as a user would.
//
// UseHeadlessDisplay() must run before anything touches the display (the
// first window): it sets WHIRLIGRAM_DISPLAY=headless for the process.
// StartHeadlessApp() does that and, when there is no application object
// yet, makes one and runs its loop in a background thread, so windows can
// be shown from the test's thread. It is idempotent; the application lives
// until the process ends.
//
// Input goes in through the display's input path (platform::HeadlessWindow)
// and reaches the window's queue like real input: nothing here calls a
// view's hooks directly. Points are in window coordinates unless the name
// says otherwise. The functions lock the window only to look views up, so
// call them from the test's thread, never from a window's own thread.
#pragma once

#include "display/headless/HeadlessDisplay.h"

#include <Application.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include <functional>
#include <string>

namespace test {

void UseHeadlessDisplay();
void StartHeadlessApp(const char* signature = "application/x-vnd.whirligram-test");
// Runs app's loop in a background thread (for a test that made its own
// application object). Returns at once.
void RunAppInBackground(BApplication* app);

platform::HeadlessDisplay* Display();
platform::HeadlessWindow* NativeOf(const BWindow* window);

// Finds a view by name anywhere in the window (locking it); null if none.
BView* FindView(BWindow* window, const char* name);
// The centre of the named view's visible frame, in window coordinates.
BPoint CenterOf(BWindow* window, const char* name);
// Where a point of a view is in its window.
BPoint InWindow(BView* view, BPoint inView);

// Waits until the window has dispatched everything posted to it so far,
// and what that posted in turn (two rounds), and has drawn. False on
// timeout or when the window is gone or not running.
[[nodiscard]] bool WaitForIdle(BWindow* window, bigtime_t timeout = 5000000);
// The same through a messenger, for a window the awaited input may close.
[[nodiscard]] bool WaitForIdle(const BMessenger& messenger, bigtime_t timeout = 5000000);

// Polls condition every millisecond until it holds; false on timeout.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 5000000);

// The input functions below that wait for the window afterwards return
// that wait's result: false when the window did not become idle in time
// (a modal alert the input opened keeps it busy, say) or when there was no
// window to send to.

// Mouse
void MoveMouse(BWindow* window, BPoint where);
void PressMouse(
    BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1);
void ReleaseMouse(BWindow* window, BPoint where);
// Move, press and release at a point, then wait for the window.
[[nodiscard]] bool ClickAt(
    BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1);
// The same without the wait, for a click after which the window does not
// answer for a while (it opens a modal alert and waits for it) or is gone;
// the caller then waits for what the click should bring about. False when
// the window is not on the headless display.
[[nodiscard]] bool ClickWithoutWaiting(
    BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1);
// Clicks the centre of the named view; false also when there is no such view.
[[nodiscard]] bool Click(
    BWindow* window, const char* viewName, uint32 buttons = B_PRIMARY_MOUSE_BUTTON);
// Press at from, move in steps to to, release there; holdMicros is how long
// the button stays down at from before moving.
[[nodiscard]] bool DragMouse(
    BWindow* window, BPoint from, BPoint to, int32 steps = 8, bigtime_t holdMicros = 0);

// Keyboard: a key down and up (bytes as B_KEY_DOWN carries them: UTF-8 or a
// key code such as B_TAB), each character of text in turn, and a command-key
// shortcut (Ctrl+key).
[[nodiscard]] bool PressKey(
    BWindow* window, const char* bytes, uint32 modifiers = 0, int32 key = 0);
// A key down and up without the wait, for a key that closes the window (a
// menu's Escape); false when the window is not on the headless display.
[[nodiscard]] bool PressKeyWithoutWaiting(
    BWindow* window, const char* bytes, uint32 modifiers = 0, int32 key = 0);
[[nodiscard]] bool TypeText(BWindow* window, const char* utf8);
[[nodiscard]] bool Shortcut(BWindow* window, char key, uint32 extraModifiers = 0);
// The close box.
void CloseBox(BWindow* window);

// Pixels as the display received them (window) or as the bitmap holds them.
rgb_color WindowPixel(BWindow* window, int32 x, int32 y);
rgb_color BitmapPixel(const BBitmap* bitmap, int32 x, int32 y);

// Writes a PNG (RGBA) for looking at: the window as the display shows it,
// or the bitmap's pixels. B_OK or an error.
status_t WritePNG(const char* path, BWindow* window);
status_t WritePNG(const char* path, const BBitmap* bitmap);
status_t WritePNG(
    const char* path, const uint8* bgra, int32 width, int32 height, int32 bytesPerRow);

} // namespace test

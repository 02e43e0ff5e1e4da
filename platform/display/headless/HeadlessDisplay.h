// The display in memory, for tests (WHIRLIGRAM_DISPLAY=headless).
//
// Windows are records: their settings, frame and state as the kit last set
// them, and a copy of their pixels taken at each upload. Tests read those
// back and inject input, which is posted to the window exactly as the X11
// display would post it. Drags are recorded; a test plays the drop target
// by answering the latest drag (a 'DDCP' reply goes to the view that
// started it). The clipboard is a pair of strings. Its scale is that of
// WHIRLIGRAM_SCALE (1 without it), so tests see a scaled window's pixels
// without an X server; settings and input stay in units, as on X11.
//
// Every member may be called from any thread; each window and the display
// guard their state with their own mutex, never held while posting.
#pragma once

#include "display/Display.h"

#include <InterfaceDefs.h>
#include <Message.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(const NativeWindowSettings& settings, const BMessenger& target);
    ~HeadlessWindow() override;

    // NativeWindow
    void Show() override;
    void Hide() override;
    void Minimize(bool minimize) override;
    void Activate() override;
    void MoveTo(int32 x, int32 y) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetTitle(const std::string& title) override;
    void SetFlags(const NativeWindowSettings& settings) override;
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) override;
    void SetTransientFor(NativeWindow* parent) override;
    void SetIcons(const std::vector<NativeIcon>& icons) override;
    void Upload(const DirtyPixels& pixels) override;
    void GetPointer(BPoint* where, uint32* buttons) override;

    // What tests read
    NativeWindowSettings Settings() const; // kind, flags, title, x, y, width, height, limits
    bool IsShown() const;
    bool IsMinimized() const;
    bool IsActive() const;
    NativeWindow* TransientFor() const;
    std::vector<NativeIcon> Icons() const;
    int32 UploadCount() const;
    // The pixels as the screen would show them: B, G, R, A, width * 4 a row.
    std::vector<uint8> Pixels(int32* width, int32* height) const;
    rgb_color PixelAt(int32 x, int32 y) const;
    const BMessenger& Target() const { return fTarget; }

    // Input, as a user gives it; points in content coordinates. Each posts
    // the message the X11 display would post, with "when" set to now.
    void MoveMouse(BPoint where, uint32 modifiers = 0);
    void PressMouse(BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1,
        uint32 modifiers = 0);
    void ReleaseMouse(BPoint where, uint32 modifiers = 0);
    void LeaveWindow();
    // bytes: UTF-8 text or a key code such as B_LEFT_ARROW. rawChar defaults
    // to the first byte (lower case with the command key).
    void PressKey(
        const std::string& bytes, uint32 modifiers = 0, int32 key = 0, int32 rawChar = -1);
    void ReleaseKey(
        const std::string& bytes, uint32 modifiers = 0, int32 key = 0, int32 rawChar = -1);
    void TypeKey(const std::string& bytes, uint32 modifiers = 0, int32 key = 0)
    {
        PressKey(bytes, modifiers, key);
        ReleaseKey(bytes, modifiers, key);
    }
    // The close box.
    void Close();
    // The window manager moving or resizing the window (content frame).
    void UserMoveTo(int32 x, int32 y);
    void UserResizeTo(int32 width, int32 height);
    void SetActive(bool active);
    // A popup closed by a click elsewhere.
    void Dismiss();

private:
    friend class HeadlessDisplay;
    void PostMouse(
        uint32 what, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers, int32 transit);
    void PostKey(uint32 what, const std::string& bytes, uint32 modifiers, int32 key, int32 rawChar);
    // SetActive in two halves, for the display: the change (true when there
    // was one) and the message that tells the window.
    bool ChangeActive(bool active);
    static void PostActivated(const BMessenger& target, bool active);

    BMessenger fTarget;
    mutable std::mutex fLock;
    NativeWindowSettings fSettings;
    bool fShown = false;
    bool fMinimized = false;
    bool fActive = false;
    NativeWindow* fTransientFor = nullptr;
    std::vector<NativeIcon> fIcons;
    std::vector<uint8> fPixels;
    int32 fPixelWidth = 0, fPixelHeight = 0;
    int32 fUploads = 0;
    BPoint fPointer;
    uint32 fButtons = 0;
};

// A drag as the display received it.
struct RecordedDrag {
    BMessage message;
    int32 imageWidth = 0;
    int32 imageHeight = 0;
    std::vector<uint8> imagePixels;
    drawing_mode mode = B_OP_COPY;
    BPoint offset;
    NativeWindow* source = nullptr;
    BMessenger replyTo;
};

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    // The process's display when it is the headless one, else null.
    static HeadlessDisplay* Get();

    std::unique_ptr<NativeWindow> CreateWindow(
        const NativeWindowSettings& settings, const BMessenger& target) override;
    status_t StartDrag(DragRequest request) override;
    status_t SetClipboardText(Selection which, const std::string& text) override;
    status_t GetClipboardText(Selection which, std::string* text, size_t maxBytes) override;
    BRect ScreenFrame() override;
    uint32 Modifiers() override;
    float Scale() const override { return fScale; }

    // The windows that exist now, oldest first, and the window whose input
    // goes to target (a BWindow's messenger). Borrowed: each lives as long
    // as its BWindow, which the caller must keep from going away while it
    // uses them.
    std::vector<HeadlessWindow*> Windows() const;
    HeadlessWindow* WindowFor(const BMessenger& target) const;

    int32 CountDrags() const;
    RecordedDrag DragAt(int32 index) const;
    // Plays the drop target of the latest drag: sends reply to the handler
    // the drag named for replies. B_BAD_INDEX when there was no drag.
    status_t AnswerLastDrag(BMessage* reply);

    void SetScreenSize(int32 width, int32 height);
    void SetModifiers(uint32 modifiers);

private:
    friend class HeadlessWindow;
    void WindowGone(HeadlessWindow* window);
    void WindowActivated(HeadlessWindow* window);

    mutable std::mutex fLock;
    std::vector<HeadlessWindow*> fWindows;
    std::vector<RecordedDrag> fDrags;
    std::string fClipboard, fPrimary;
    bool fHasClipboard = false, fHasPrimary = false;
    int32 fScreenWidth = 1280, fScreenHeight = 1024;
    uint32 fModifiers = 0;
    const float fScale;
};

} // namespace platform

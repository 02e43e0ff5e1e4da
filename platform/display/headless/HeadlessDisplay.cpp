/*
 * Plays the part of a screen in memory: windows record what the program asks of them, and input
 * methods post the messages a user's action would cause. Each window has a lock for its own state;
 * the display's lock covers the window list, the recorded drags, the clipboard texts, the screen
 * size and the modifiers. Where both are needed the display's lock is taken first, so a window
 * must release its own before calling the display. Messages are sent with neither held. Windows
 * find the display through a global pointer that is null when there is none.
 */
#include "display/headless/HeadlessDisplay.h"

#include "display/DisplayScale.h"

#include <AppDefs.h>
#include <OS.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace platform {

std::unique_ptr<Display> CreateHeadlessDisplay()
{
    return std::make_unique<HeadlessDisplay>();
}

namespace {
// Read by window threads, which may still be ending theirs when the display
// goes at the process's exit.
std::atomic<HeadlessDisplay*> sHeadless { nullptr };
} // namespace

// HeadlessWindow

HeadlessWindow::HeadlessWindow(const NativeWindowSettings& settings, const BMessenger& target)
    : fTarget(target)
    , fSettings(settings)
{
}

HeadlessWindow::~HeadlessWindow()
{
    // Null once the display is destroyed, and then there is no list to leave. Otherwise WindowGone
    // waits for the display's lock, which keeps this window's members alive until a running
    // WindowActivated has finished with them.
    if (HeadlessDisplay* display = sHeadless.load())
        display->WindowGone(this);
}

void HeadlessWindow::Show()
{
    {
        // The inner scope releases the lock before WindowActivated, which takes it again through
        // SetActive; std::mutex is not recursive, so holding on to it would deadlock. A second
        // Show returns here and does not activate the window again.
        std::lock_guard<std::mutex> guard(fLock);
        if (fShown)
            return;
        fShown = true;
    }
    // A window that comes up takes the focus, as a window manager gives it.
    HeadlessDisplay* display = sHeadless.load();
    // A popup leaves the focus with the window that has it.
    if (display != nullptr && fSettings.kind != NativeWindowKind::kPopup)
        display->WindowActivated(this);
}

void HeadlessWindow::Hide()
{
    bool wasActive;
    {
        std::lock_guard<std::mutex> guard(fLock);
        fShown = false;
        // Read under the lock but acted on after it, since SetActive locks for itself. No other
        // window is activated in this one's place.
        wasActive = fActive;
    }
    if (wasActive)
        SetActive(false);
}

void HeadlessWindow::Minimize(bool minimize)
{
    // Only the flag changes: a minimized window still counts as shown and keeps its active state.
    std::lock_guard<std::mutex> guard(fLock);
    fMinimized = minimize;
}

void HeadlessWindow::Activate()
{
    HeadlessDisplay* display = sHeadless.load();
    if (display != nullptr && IsShown())
        display->WindowActivated(this);
}

void HeadlessWindow::MoveTo(int32 x, int32 y)
{
    // Silent, as the program itself asked for the move; UserMoveTo is the variant that also tells
    // the window.
    std::lock_guard<std::mutex> guard(fLock);
    fSettings.x = x;
    fSettings.y = y;
}

void HeadlessWindow::ResizeTo(int32 width, int32 height)
{
    std::lock_guard<std::mutex> guard(fLock);
    fSettings.width = width;
    fSettings.height = height;
}

void HeadlessWindow::SetTitle(const std::string& title)
{
    std::lock_guard<std::mutex> guard(fLock);
    fSettings.title = title;
}

void HeadlessWindow::SetFlags(const NativeWindowSettings& settings)
{
    // Copies the kind and the behaviour flags one by one, so the position, size, title and size
    // limits in the argument are ignored and the current ones stay.
    std::lock_guard<std::mutex> guard(fLock);
    fSettings.kind = settings.kind;
    fSettings.movable = settings.movable;
    fSettings.resizable = settings.resizable;
    fSettings.zoomable = settings.zoomable;
    fSettings.minimizable = settings.minimizable;
    fSettings.closable = settings.closable;
    fSettings.modal = settings.modal;
    fSettings.floating = settings.floating;
}

void HeadlessWindow::SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight)
{
    std::lock_guard<std::mutex> guard(fLock);
    fSettings.minWidth = minWidth;
    fSettings.maxWidth = maxWidth;
    fSettings.minHeight = minHeight;
    fSettings.maxHeight = maxHeight;
}

void HeadlessWindow::SetTransientFor(NativeWindow* parent)
{
    // Kept as a plain pointer for TransientFor to return; it is neither owned nor followed here.
    std::lock_guard<std::mutex> guard(fLock);
    fTransientFor = parent;
}

void HeadlessWindow::SetIcons(const std::vector<NativeIcon>& icons)
{
    std::lock_guard<std::mutex> guard(fLock);
    fIcons = icons;
}

void HeadlessWindow::Upload(const DirtyPixels& pixels)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (pixels.width != fPixelWidth || pixels.height != fPixelHeight) {
        // A new size: what the screen shows is the buffer as a whole.
        fPixelWidth = pixels.width;
        fPixelHeight = pixels.height;
        // Starts as zeros, so what the areas below do not cover reads as transparent black until a
        // later upload.
        fPixels.assign(size_t(fPixelWidth) * fPixelHeight * 4, 0);
    }
    for (const DirtyPixels::Area& area : pixels.areas) {
        // Source and copy use the same coordinates but different row lengths: the copy's rows are
        // packed, the source's are bytesPerRow apart. With width 100 and bytesPerRow 512, an area
        // at x 10, y 2 goes from byte 2 * 512 + 40 = 1064 to byte (200 + 10) * 4 = 840. Areas must
        // lie within the given width and height.
        for (int32 y = area.y; y < area.y + area.height; y++) {
            std::memcpy(fPixels.data() + (size_t(y) * fPixelWidth + area.x) * 4,
                pixels.bits + size_t(y) * pixels.bytesPerRow + size_t(area.x) * 4,
                size_t(area.width) * 4);
        }
    }
    fUploads++;
}

void HeadlessWindow::GetPointer(BPoint* where, uint32* buttons)
{
    std::lock_guard<std::mutex> guard(fLock);
    *where = fPointer;
    *buttons = fButtons;
}

NativeWindowSettings HeadlessWindow::Settings() const
{
    std::lock_guard<std::mutex> guard(fLock);
    // Returned as a copy, so the caller reads one consistent set while other threads go on
    // changing it.
    return fSettings;
}

bool HeadlessWindow::IsShown() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fShown;
}

bool HeadlessWindow::IsMinimized() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fMinimized;
}

bool HeadlessWindow::IsActive() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fActive;
}

NativeWindow* HeadlessWindow::TransientFor() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fTransientFor;
}

std::vector<NativeIcon> HeadlessWindow::Icons() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fIcons;
}

int32 HeadlessWindow::UploadCount() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fUploads;
}

std::vector<uint8> HeadlessWindow::Pixels(int32* width, int32* height) const
{
    std::lock_guard<std::mutex> guard(fLock);
    *width = fPixelWidth;
    *height = fPixelHeight;
    // A copy with packed rows: row y starts at byte y * width * 4.
    return fPixels;
}

rgb_color HeadlessWindow::PixelAt(int32 x, int32 y) const
{
    std::lock_guard<std::mutex> guard(fLock);
    // Anything outside the uploaded buffer reads as fully transparent black.
    if (x < 0 || y < 0 || x >= fPixelWidth || y >= fPixelHeight)
        return make_color(0, 0, 0, 0);
    const uint8* p = fPixels.data() + (size_t(y) * fPixelWidth + x) * 4;
    // Bytes are stored B, G, R, A while make_color takes red first, hence the order 2, 1, 0, 3.
    return make_color(p[2], p[1], p[0], p[3]);
}

void HeadlessWindow::PostMouse(
    uint32 what, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers, int32 transit)
{
    BPoint screen;
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Recorded before the message goes out, so a handler that calls GetPointer does not find
        // the state from before this event. The screen position adds the window's own: (10, 5) in
        // a window at (100, 50) gives (110, 55).
        fPointer = where;
        fButtons = buttons;
        screen = BPoint(where.x + fSettings.x, where.y + fSettings.y);
    }
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddPoint("screen_where", screen);
    message.AddInt32("buttons", int32(buttons));
    message.AddInt32("modifiers", int32(modifiers));
    // Callers pass clicks and transit for every kind of event; they reach the message only where
    // they have a meaning.
    if (what == B_MOUSE_DOWN)
        message.AddInt32("clicks", clicks);
    if (what == B_MOUSE_MOVED)
        message.AddInt32("be:transit", transit);
    fTarget.SendMessage(&message);
}

void HeadlessWindow::MoveMouse(BPoint where, uint32 modifiers)
{
    uint32 buttons;
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Fetched in a scope of its own, because PostMouse takes the same lock.
        buttons = fButtons;
    }
    PostMouse(B_MOUSE_MOVED, where, buttons, 0, modifiers, B_INSIDE_VIEW);
}

void HeadlessWindow::PressMouse(BPoint where, uint32 buttons, int32 clicks, uint32 modifiers)
{
    uint32 held;
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Adds to what is already held: pressing 2 while 1 is down reports 3.
        held = fButtons | buttons;
    }
    PostMouse(B_MOUSE_DOWN, where, held, clicks, modifiers, B_INSIDE_VIEW);
}

void HeadlessWindow::ReleaseMouse(BPoint where, uint32 modifiers)
{
    // Lets go of all buttons at once, whichever were held.
    PostMouse(B_MOUSE_UP, where, 0, 0, modifiers, B_INSIDE_VIEW);
}

void HeadlessWindow::LeaveWindow()
{
    BPoint where;
    uint32 buttons;
    {
        // Leaving reports the last known place and keeps the held buttons, so a drag out of the
        // window still shows its button down.
        std::lock_guard<std::mutex> guard(fLock);
        where = fPointer;
        buttons = fButtons;
    }
    PostMouse(B_MOUSE_MOVED, where, buttons, 0, 0, B_EXITED_VIEW);
}

void HeadlessWindow::PostKey(
    uint32 what, const std::string& bytes, uint32 modifiers, int32 key, int32 rawChar)
{
    if (modifiers & B_COMMAND_KEY)
        modifiers |= B_CONTROL_KEY; // the command key is Ctrl here
    // A negative value asks for the character to be derived from the first byte, in lower case:
    // "A" gives 97. Bytes from 128 up are parts of longer UTF-8 sequences and stay as they are.
    if (rawChar < 0) {
        rawChar = bytes.empty() ? 0 : uint8(bytes[0]);
        if (rawChar < 128)
            rawChar = std::tolower(rawChar);
    }
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddString("bytes", bytes.c_str());
    message.AddInt8("byte", bytes.empty() ? 0 : int8(bytes[0]));
    message.AddInt32("key", key);
    message.AddInt32("raw_char", rawChar);
    message.AddInt32("modifiers", int32(modifiers));
    fTarget.SendMessage(&message);
}

void HeadlessWindow::PressKey(const std::string& bytes, uint32 modifiers, int32 key, int32 rawChar)
{
    PostKey(B_KEY_DOWN, bytes, modifiers, key, rawChar);
}

void HeadlessWindow::ReleaseKey(
    const std::string& bytes, uint32 modifiers, int32 key, int32 rawChar)
{
    PostKey(B_KEY_UP, bytes, modifiers, key, rawChar);
}

void HeadlessWindow::Close()
{
    // Only a request: the window stays listed and shown until its owner acts on it.
    fTarget.SendMessage(B_QUIT_REQUESTED);
}

void HeadlessWindow::UserMoveTo(int32 x, int32 y)
{
    // The new position is stored first, so a handler of the message that reads the settings finds
    // it there.
    MoveTo(x, y);
    BMessage message(B_WINDOW_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", BPoint(x, y));
    fTarget.SendMessage(&message);
}

void HeadlessWindow::UserResizeTo(int32 width, int32 height)
{
    ResizeTo(width, height);
    BMessage message(B_WINDOW_RESIZED);
    message.AddInt64("when", system_time());
    message.AddInt32("width", width - 1);
    message.AddInt32("height", height - 1);
    fTarget.SendMessage(&message);
}

void HeadlessWindow::SetActive(bool active)
{
    // Posts only on a real change, so repeated calls send one message, and only after ChangeActive
    // has released the lock.
    if (ChangeActive(active))
        PostActivated(fTarget, active);
}

// Changes the flag without posting and tells whether it differed, which lets WindowActivated call
// it under the display's lock and send the messages later.
bool HeadlessWindow::ChangeActive(bool active)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (fActive == active)
        return false;
    fActive = active;
    return true;
}

// Needs only a messenger, not a window, so it still works when the window has been deleted in the
// meantime.
void HeadlessWindow::PostActivated(const BMessenger& target, bool active)
{
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddInt64("when", system_time());
    message.AddBool("active", active);
    target.SendMessage(&message);
}

void HeadlessWindow::Dismiss()
{
    // Tells the popup's owner only; hiding or deleting the window is left to it.
    fTarget.SendMessage(kMsgPopupDismissed);
}

// HeadlessDisplay

HeadlessDisplay::HeadlessDisplay()
    : fScale(ChooseScale(nullptr, std::getenv("WHIRLIGRAM_SCALE")))
{
    // From here on windows can reach the display; those created earlier find it too, as they load
    // the pointer at each use.
    sHeadless = this;
}

HeadlessDisplay::~HeadlessDisplay()
{
    sHeadless = nullptr;
}

HeadlessDisplay* HeadlessDisplay::Get()
{
    // Null when the program runs on another kind of display.
    return dynamic_cast<HeadlessDisplay*>(GetDisplay());
}

std::unique_ptr<NativeWindow> HeadlessDisplay::CreateWindow(
    const NativeWindowSettings& settings, const BMessenger& target)
{
    auto window = std::make_unique<HeadlessWindow>(settings, target);
    std::lock_guard<std::mutex> guard(fLock);
    // The list only borrows the pointer: the caller owns the window, whose destructor takes it off
    // the list through WindowGone.
    fWindows.push_back(window.get());
    return window;
}

void HeadlessDisplay::WindowGone(HeadlessWindow* window)
{
    std::lock_guard<std::mutex> guard(fLock);
    std::erase(fWindows, window);
}

void HeadlessDisplay::WindowActivated(HeadlessWindow* window)
{
    // Another window may be deleted by its own thread at any moment (a menu
    // closing itself), and its destructor waits for the display's lock: the
    // other windows are touched only while it is held. What they are told
    // goes through copies of their messengers afterwards, as nothing is
    // posted under a lock. The window activated is the caller's own.
    std::vector<BMessenger> deactivated;
    {
        std::lock_guard<std::mutex> guard(fLock);
        for (HeadlessWindow* other : fWindows) {
            if (other != window && other->ChangeActive(false))
                deactivated.push_back(other->Target());
        }
    }
    // The windows losing the focus are told before the one that gains it, and only those that were
    // active are told at all.
    for (const BMessenger& target : deactivated)
        HeadlessWindow::PostActivated(target, false);
    window->SetActive(true);
}

std::vector<HeadlessWindow*> HeadlessDisplay::Windows() const
{
    std::lock_guard<std::mutex> guard(fLock);
    // The list is a copy but the windows are not: a pointer in it is good only while that window's
    // owner keeps it.
    return fWindows;
}

HeadlessWindow* HeadlessDisplay::WindowFor(const BMessenger& target) const
{
    std::lock_guard<std::mutex> guard(fLock);
    for (HeadlessWindow* window : fWindows) {
        if (window->Target() == target)
            return window;
    }
    return nullptr;
}

status_t HeadlessDisplay::StartDrag(DragRequest request)
{
    // No drag is carried out. The request is kept for inspection and the call succeeds at once; a
    // target's reply comes only from AnswerLastDrag.
    RecordedDrag drag;
    drag.message = request.message;
    drag.imageWidth = request.imageWidth;
    drag.imageHeight = request.imageHeight;
    drag.imagePixels = std::move(request.imagePixels);
    drag.mode = request.mode;
    drag.offset = request.offset;
    drag.source = request.source;
    drag.replyTo = request.replyTo;
    std::lock_guard<std::mutex> guard(fLock);
    fDrags.push_back(std::move(drag));
    return B_OK;
}

int32 HeadlessDisplay::CountDrags() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return int32(fDrags.size());
}

RecordedDrag HeadlessDisplay::DragAt(int32 index) const
{
    std::lock_guard<std::mutex> guard(fLock);
    // An index out of range gives a default record, so callers check CountDrags to tell it from a
    // real one.
    if (index < 0 || index >= int32(fDrags.size()))
        return RecordedDrag {};
    return fDrags[index];
}

status_t HeadlessDisplay::AnswerLastDrag(BMessage* reply)
{
    BMessenger target;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fDrags.empty())
            return B_BAD_INDEX;
        // Copied out so that the send happens without the lock; a receiver that calls the display
        // is then not held up.
        target = fDrags.back().replyTo;
    }
    return target.SendMessage(reply);
}

status_t HeadlessDisplay::SetClipboardText(Selection which, const std::string& text)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (which == Selection::kClipboard) {
        fClipboard = text;
        // The flag is separate from the text, so an empty text that was set differs from none set
        // at all.
        fHasClipboard = true;
    } else {
        fPrimary = text;
        fHasPrimary = true;
    }
    return B_OK;
}

status_t HeadlessDisplay::GetClipboardText(Selection which, std::string* text, size_t maxBytes)
{
    std::lock_guard<std::mutex> guard(fLock);
    const bool has = which == Selection::kClipboard ? fHasClipboard : fHasPrimary;
    // With nothing set, *text is left untouched. Otherwise it gets at most maxBytes bytes: "hello"
    // with a limit of 3 gives "hel".
    if (!has)
        return B_ERROR;
    *text = (which == Selection::kClipboard ? fClipboard : fPrimary).substr(0, maxBytes);
    return B_OK;
}

BRect HeadlessDisplay::ScreenFrame()
{
    std::lock_guard<std::mutex> guard(fLock);
    // Edges are inclusive: a screen of 1024 by 768 has its right at 1023 and its bottom at 767.
    return BRect(0, 0, fScreenWidth - 1, fScreenHeight - 1);
}

uint32 HeadlessDisplay::Modifiers()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fModifiers;
}

void HeadlessDisplay::SetScreenSize(int32 width, int32 height)
{
    // Windows get no message about the new size; it shows at the next ScreenFrame call.
    std::lock_guard<std::mutex> guard(fLock);
    fScreenWidth = width;
    fScreenHeight = height;
}

void HeadlessDisplay::SetModifiers(uint32 modifiers)
{
    std::lock_guard<std::mutex> guard(fLock);
    // Independent of the modifiers passed to the key and mouse methods, which go only into their
    // messages; a test that needs both to agree sets both.
    fModifiers = modifiers;
}

} // namespace platform

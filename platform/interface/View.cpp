// BView: the tree, geometry, state and default hooks. Drawing calls are in
// ViewDrawing.cpp, input routing in WindowInput.cpp.
#include <View.h>

#include "interface/AccessibilityObserver.h"
#include "interface/FailureSwitch.h"
#include "interface/ViewCanvas.h"
#include "kernel/KillPoint.h"

#include <Bitmap.h>
#include <Button.h>
#include <Looper.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cassert>
#include <cstring>

using platform::IntRect;
using platform::PixelRegion;
using platform::PixelsOf;

// Being noexcept, a null result here makes the new-expression skip the constructor and yield null.
// A view made with ::new, as BBitmap makes its top view, bypasses the switch.
void* BView::operator new(std::size_t size) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kView, size);
}

void* BView::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kView, size);
}

// Both AllocateObject and ::new take their memory from the global operator new, so one release
// serves either kind of view.
void BView::operator delete(void* pointer) noexcept
{
    ::operator delete(pointer);
}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fFrame(frame)
    , fResizingMode(resizingMode)
    , fFlags(flags)
    , fViewColor(make_color(255, 255, 255))
    , fHighColor(make_color(0, 0, 0))
    , fLowColor(make_color(255, 255, 255))
{
    // Frames are whole pixels on this platform.
    fFrame.left = std::round(fFrame.left);
    fFrame.top = std::round(fFrame.top);
    fFrame.right = std::round(fFrame.right);
    fFrame.bottom = std::round(fFrame.bottom);
    if (be_plain_font != nullptr)
        fFont = *be_plain_font;
}

BView::~BView()
{
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ObjectGone(this);
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    else if (fCanvas != nullptr)
        _Detach();
    while (!fChildren.empty()) {
        BView* child = fChildren.back();
        fChildren.pop_back();
        child->fParent = nullptr;
        delete child;
    }
}

// Hooks

void BView::AttachedToWindow() { }
void BView::AllAttached() { }
void BView::DetachedFromWindow() { }
void BView::AllDetached() { }
void BView::Draw(BRect) { }
void BView::DrawAfterChildren(BRect) { }
void BView::MouseDown(BPoint) { }
void BView::MouseUp(BPoint) { }
void BView::MouseMoved(BPoint, uint32, const BMessage*) { }
void BView::KeyUp(const char*, int32) { }
void BView::Pulse() { }
void BView::FrameMoved(BPoint) { }
void BView::FrameResized(float, float) { }
void BView::WindowActivated(bool) { }
bool BView::InvokeShortcut(uint32, uint32)
{
    return false;
}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
    // What a view does not use itself goes to the window's keyboard
    // navigation, default button and Escape.
    if (fWindow == nullptr || bytes == nullptr || numBytes < 1)
        return;
    if (bytes[0] == B_TAB) {
        int32 mods = 0;
        if (BMessage* message = fWindow->CurrentMessage())
            message->FindInt32("modifiers", &mods);
        fWindow->_Navigate((mods & B_SHIFT_KEY) != 0, (mods & B_COMMAND_KEY) != 0);
    } else if (bytes[0] == B_ESCAPE) {
        fWindow->_Escape();
    } else if (bytes[0] == B_ENTER && fWindow->DefaultButton() != nullptr) {
        BView* button = fWindow->DefaultButton();
        if (button != nullptr && button != this && !button->IsHidden())
            button->KeyDown(bytes, numBytes);
    }
}

void BView::MakeFocus(bool focus)
{
    if (fWindow == nullptr)
        return;
    if (focus) {
        if (fWindow->fFocus == this)
            return;
        BView* old = fWindow->fFocus;
        fWindow->fFocus = this;
        if (old != nullptr)
            old->MakeFocus(false);
        Invalidate();
        if (auto* observer = platform::CurrentAccessibilityObserver()) {
            if (old != nullptr)
                observer->ViewChanged(old, platform::AccessibleChange::kUnfocused);
            observer->ViewChanged(this, platform::AccessibleChange::kFocused);
        }
    } else if (fWindow->fFocus == this) {
        fWindow->fFocus = nullptr;
        Invalidate();
        if (auto* observer = platform::CurrentAccessibilityObserver())
            observer->ViewChanged(this, platform::AccessibleChange::kUnfocused);
    }
}

bool BView::IsFocus() const
{
    return fWindow != nullptr && fWindow->fFocus == this;
}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

// Sizes follow BRect, where a width is right minus left: a view covering columns 0 to 99 reports
// 99. Either pointer may be null.
void BView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr)
        *width = fFrame.Width();
    if (height != nullptr)
        *height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
    float width, height;
    // Virtual, so a derived class that overrides it decides the size used here.
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

// Tree

void BView::AddChild(BView* child, BView* before)
{
    platform::KillPoint();
    _AssertLocked();
    // A view can have one parent only, so a child must be removed before it is added elsewhere.
    // The canvas test also turns away an attached top view, which has no parent to give it away.
    if (child == nullptr || child == this || child->fParent != nullptr
        || child->fCanvas != nullptr) {
        return;
    }
    // A null or unknown before is not found, which gives the end of the list, so the child is
    // appended.
    auto position = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(position, child);
    child->fParent = this;
    if (fCanvas != nullptr) {
        fCanvas->Release();
        // The whole subtree gets its window, looper and canvas before any hook runs, so
        // AttachedToWindow() can rely on all of them, in relatives too. When this view is
        // unattached, the child is just linked and is attached later along with it.
        child->_Attach(fWindow, fBitmap, Looper(), fCanvas);
        child->_CallAttached();
        child->Invalidate();
    }
}

// Unlinks the child without deleting it; ownership passes to the caller. Returns false if the view
// is not a direct child of this one.
bool BView::RemoveChild(BView* child)
{
    platform::KillPoint();
    _AssertLocked();
    if (child == nullptr || child->fParent != this)
        return false;
    if (child->fCanvas != nullptr) {
        // The area is invalidated and the hooks run while the child is still attached; _Detach()
        // then clears the pointers that both need.
        if (!child->IsHidden())
            Invalidate(child->fFrame);
        child->_CallDetached();
        child->_Detach();
    }
    // Looked up only now because the detach hooks may have changed the list, which would make an
    // earlier iterator stale.
    fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
    child->fParent = nullptr;
    return true;
}

bool BView::RemoveSelf()
{
    if (fParent == nullptr)
        return false;
    return fParent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= int32(fChildren.size()))
        return nullptr;
    return fChildren[index];
}

BView* BView::Parent() const
{
    // The top view of a window or bitmap is the layer's own.
    if (fParent == nullptr || fParent->fParent == nullptr)
        return nullptr;
    return fParent;
}

BView* BView::NextSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end() || it + 1 == siblings.end())
        return nullptr;
    return *(it + 1);
}

BView* BView::PreviousSibling() const
{
    if (fParent == nullptr)
        return nullptr;
    auto& siblings = fParent->fChildren;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end() || it == siblings.begin())
        return nullptr;
    return *(it - 1);
}

// Searches depth first in child order: a child's name is tested, then its whole subtree, then the
// next sibling. The name of the view searched from is not tested.
BView* BView::FindView(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (BView* child : fChildren) {
        if (child->Name() != nullptr && std::strcmp(child->Name(), name) == 0)
            return child;
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

// Sets the shared pointers through the whole subtree and calls no hooks; _CallAttached() does that
// afterwards. For a bitmap's tree window is null, and every view in a tree shares one canvas.
void BView::_Attach(BWindow* window, BBitmap* bitmap, BLooper* looper, platform::ViewCanvas* canvas)
{
    fWindow = window;
    fBitmap = bitmap;
    fCanvas = canvas;
    if (looper != nullptr)
        looper->AddHandler(this);
    for (BView* child : fChildren)
        child->_Attach(window, bitmap, looper, canvas);
}

// Runs hooks down the tree and back up. For a parent P with child C the order is P
// AttachedToWindow, C AttachedToWindow, C AllAttached, P AllAttached.
void BView::_CallAttached()
{
    AttachedToWindow();
    // Children attached by AttachedToWindow are already attached; a copy
    // keeps the loop safe if the hook changes the list.
    std::vector<BView*> children = fChildren;
    for (BView* child : children)
        child->_CallAttached();
    AllAttached();
}

// Must run before _Detach(), so that the hooks still see the window, looper and canvas. The order
// is parent first for DetachedFromWindow() and children first for AllDetached().
void BView::_CallDetached()
{
    DetachedFromWindow();
    // A copy, since a hook may add or remove children during the loop.
    std::vector<BView*> children = fChildren;
    for (BView* child : children)
        child->_CallDetached();
    AllDetached();
}

void BView::_Detach()
{
    for (BView* child : fChildren)
        child->_Detach();
    // The window, canvas and looper each drop their reference to this view before its pointers are
    // cleared. Otherwise they could keep a pointer to a view that is about to be deleted.
    if (fWindow != nullptr)
        fWindow->_ViewRemoved(this);
    if (fCanvas != nullptr && fCanvas->current == this)
        fCanvas->Release();
    if (Looper() != nullptr)
        Looper()->RemoveHandler(this);
    fWindow = nullptr;
    fBitmap = nullptr;
    fCanvas = nullptr;
}

bool BView::LockLooper()
{
    platform::KillPoint();
    return BHandler::LockLooper();
}

status_t BView::LockLooperWithTimeout(bigtime_t timeout)
{
    platform::KillPoint();
    return BHandler::LockLooperWithTimeout(timeout);
}

void BView::UnlockLooper()
{
    // Gathered drawing is sent out while the lock is still held, since afterwards another thread
    // may use the painter. A window also uploads its pixels; a bitmap has only its painter to
    // flush. This happens at inner unlocks of a nested lock as well.
    if (fCanvas != nullptr && Looper() != nullptr && Looper()->IsLocked()) {
        if (fWindow != nullptr)
            fWindow->_FlushAndUpload();
        else
            fCanvas->painter.Flush();
    }
    BHandler::UnlockLooper();
}

void BView::_AssertLocked() const
{
    // An unattached view has no looper, so it may be changed without a lock. With NDEBUG defined
    // the check vanishes, and callers must keep the rule themselves.
    assert(Looper() == nullptr || Looper()->IsLocked());
}

// Geometry

BRect BView::Bounds() const
{
    // In the view's own coordinates, where scrolling moves the visible part: a frame 100 wide and
    // 50 high scrolled to (0, 30) gives (0, 30, 100, 80).
    return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

// Gives the offset that turns this view's coordinates into canvas coordinates, adding up frame
// position minus scroll from here to the root. A view at (10, 20) in a parent scrolled by (0, 5),
// itself at the canvas origin, gets (10, 15).
BPoint BView::_CanvasOrigin() const
{
    BPoint origin;
    for (const BView* view = this; view != nullptr; view = view->fParent)
        origin += view->fFrame.LeftTop() - view->fScroll;
    return origin;
}

// The canvas is shared by the tree, and a change here can affect where a relative draws, so it is
// released whichever view is current.
void BView::_GeometryChanged()
{
    if (fCanvas != nullptr)
        fCanvas->Release();
}

void BView::MoveBy(float dx, float dy)
{
    platform::KillPoint();
    _AssertLocked();
    dx = std::round(dx);
    dy = std::round(dy);
    if (dx == 0 && dy == 0)
        return;
    // The old place is invalidated before the frame changes and the new place after it; both go
    // through the parent, whose coordinates fFrame uses.
    if (fParent != nullptr && !IsHidden())
        fParent->Invalidate(fFrame);
    fFrame.OffsetBy(dx, dy);
    _GeometryChanged();
    if (fParent != nullptr && !IsHidden())
        fParent->Invalidate(fFrame);
    if (fFlags & B_FRAME_EVENTS)
        FrameMoved(fFrame.LeftTop());
}

void BView::MoveTo(BPoint where)
{
    // Rounding the target instead of the difference makes the view land on the pixel nearest to
    // where.
    MoveBy(std::round(where.x) - fFrame.left, std::round(where.y) - fFrame.top);
}

void BView::ResizeBy(float dx, float dy)
{
    platform::KillPoint();
    _AssertLocked();
    dx = std::round(dx);
    dy = std::round(dy);
    if (dx == 0 && dy == 0)
        return;
    BRect old = fFrame;
    fFrame.right += dx;
    fFrame.bottom += dy;
    _GeometryChanged();
    // Children follow the growth through MoveBy() and ResizeBy(), whose hooks may change the child
    // list, hence the copy.
    std::vector<BView*> children = fChildren;
    for (BView* child : children)
        child->_ParentResized(dx, dy);
    if (fParent != nullptr && !IsHidden()) {
        // Such a view redraws entirely, so the union of both frames is invalidated.
        if (fFlags & B_FULL_UPDATE_ON_RESIZE)
            fParent->Invalidate(old | fFrame);
        else {
            // Only what was uncovered, plus the old edge that a frame may have
            // drawn on.
            fParent->Invalidate(BRect(std::min(old.right, fFrame.right) - 1, fFrame.top,
                std::max(old.right, fFrame.right), std::max(old.bottom, fFrame.bottom)));
            // Together with the strip above: a frame (0, 0, 99, 49) made 50 wider invalidates
            // columns 98 to 149 over the full height, then rows 48 to 49 over the full width.
            fParent->Invalidate(BRect(fFrame.left, std::min(old.bottom, fFrame.bottom) - 1,
                std::max(old.right, fFrame.right), std::max(old.bottom, fFrame.bottom)));
        }
    } else if (fParent == nullptr && fWindow != nullptr) {
        // A window's top view has no parent to invalidate, so it repaints all of itself.
        Invalidate();
    }
    if (fFlags & B_FRAME_EVENTS)
        FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(std::round(width) - fFrame.Width(), std::round(height) - fFrame.Height());
}

// How one edge follows the parent's growth by delta, by its rule.
static float EdgeShift(uint32 rule, float delta, float centreDelta)
{
    switch (rule) {
    case _VIEW_RIGHT_:
    case _VIEW_BOTTOM_:
        return delta;
    case _VIEW_CENTER_:
        return centreDelta;
    // Left, top and unset rules keep their distance from the parent's top left corner, which does
    // not move when the parent grows.
    default:
        return 0;
    }
}

void BView::_ParentResized(float dx, float dy)
{
    // fResizingMode packs four rules of four bits each, from the high end: top, left, bottom,
    // right.
    const uint32 top = (fResizingMode >> 12) & 0xf;
    const uint32 left = (fResizingMode >> 8) & 0xf;
    const uint32 bottom = (fResizingMode >> 4) & 0xf;
    const uint32 right = fResizingMode & 0xf;
    // Halves are rounded to keep edges on whole pixels: a growth of 5 shifts a centred edge by 3.
    const float halfX = std::round(dx / 2), halfY = std::round(dy / 2);
    const float shiftLeft = EdgeShift(left, dx, halfX);
    const float shiftRight = EdgeShift(right, dx, halfX);
    const float shiftTop = EdgeShift(top, dy, halfY);
    const float shiftBottom = EdgeShift(bottom, dy, halfY);
    if (shiftLeft != 0 || shiftTop != 0)
        MoveBy(shiftLeft, shiftTop);
    // MoveBy() has already carried the right and bottom edges along, so only the difference is
    // left to add. With dx 10, a view tied left and right gets 10 wider, while one tied right on
    // both sides moves by 10 and keeps its width.
    if (shiftRight - shiftLeft != 0 || shiftBottom - shiftTop != 0)
        ResizeBy(shiftRight - shiftLeft, shiftBottom - shiftTop);
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

void BView::ScrollTo(BPoint where)
{
    platform::KillPoint();
    _AssertLocked();
    where.x = std::round(where.x);
    where.y = std::round(where.y);
    // Compared after rounding, so fractions are dropped and not saved up: ScrollBy(0.4, 0) from 0
    // stays at 0 however often it is repeated.
    if (where == fScroll)
        return;
    // Children keep their frames; they shift on the canvas because _CanvasOrigin() subtracts this
    // scroll.
    fScroll = where;
    _GeometryChanged();
    Invalidate();
}

BPoint BView::ConvertToParent(BPoint point) const
{
    // With scroll (0, 30) and a frame at (10, 20), the point (5, 40) becomes (15, 30).
    // ConvertFromParent() undoes exactly this.
    return point - fScroll + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
    return rect.OffsetByCopy(fFrame.LeftTop() - fScroll);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return point - fFrame.LeftTop() + fScroll;
}

BRect BView::ConvertFromParent(BRect rect) const
{
    return rect.OffsetByCopy(fScroll - fFrame.LeftTop());
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    BPoint inCanvas = point + _CanvasOrigin();
    // A bitmap's view has no window and no place on the screen, so canvas coordinates are
    // returned.
    return fWindow != nullptr ? fWindow->ConvertToScreen(inCanvas) : inCanvas;
}

BRect BView::ConvertToScreen(BRect rect) const
{
    // The conversion is treated as a pure shift, so where the point (0, 0) lands is the offset for
    // the whole rectangle.
    BPoint delta = ConvertToScreen(BPoint(0, 0));
    return rect.OffsetByCopy(delta);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    return point - ConvertToScreen(BPoint(0, 0));
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    BPoint delta = ConvertToScreen(BPoint(0, 0));
    return rect.OffsetByCopy(-delta.x, -delta.y);
}

void BView::SetFlags(uint32 flags)
{
    _AssertLocked();
    if (flags == fFlags)
        return;
    fFlags = flags;
    // Stacking and antialiasing depend on the flags.
    _GeometryChanged();
    // Whether a view wants pulses is one of the flags, so the window has to reconsider its pulse.
    if (fWindow != nullptr)
        fWindow->_UpdatePulse();
}

void BView::Hide()
{
    _AssertLocked();
    // Hides are counted: two calls to Hide() need two calls to Show(). Only the first one changes
    // what is seen, and the parent must then repaint the area.
    if (++fHiddenLevel == 1) {
        if (fParent != nullptr)
            fParent->Invalidate(fFrame);
        _GeometryChanged();
    }
}

void BView::Show()
{
    _AssertLocked();
    // A surplus Show() is ignored; a negative level would swallow a later Hide().
    if (fHiddenLevel == 0)
        return;
    if (--fHiddenLevel == 0) {
        _GeometryChanged();
        Invalidate();
    }
}

// A view counts as hidden if it, an ancestor or its window is hidden.
bool BView::IsHidden() const
{
    for (const BView* view = this; view != nullptr; view = view->fParent) {
        if (view->fHiddenLevel > 0)
            return true;
    }
    return fWindow != nullptr && fWindow->IsHidden();
}

// Leaves out the window and stops short of lookingFrom, whose own hiding is not counted; passing
// this view itself therefore gives false. If lookingFrom is not an ancestor, the walk goes on to
// the root.
bool BView::IsHidden(const BView* lookingFrom) const
{
    for (const BView* view = this; view != nullptr && view != lookingFrom; view = view->fParent) {
        if (view->fHiddenLevel > 0)
            return true;
    }
    return false;
}

// Both views must have the same, non-null parent. Views that draw stack above those that do not,
// and within a group the later one is on top: for A and C drawing and B not, added as A, B, C, the
// order from the top is C, A, B.
bool BView::_WillDrawAbove(const BView* sibling) const
{
    const bool mine = (fFlags & B_WILL_DRAW) != 0;
    const bool theirs = (sibling->fFlags & B_WILL_DRAW) != 0;
    if (mine != theirs)
        return mine;
    const auto& siblings = fParent->fChildren;
    return std::find(siblings.begin(), siblings.end(), this)
        > std::find(siblings.begin(), siblings.end(), sibling);
}

// Input

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    platform::KillPoint();
    BPoint where;
    uint32 held = 0;
    // Without a native window to ask, the pointer is taken to be at the canvas origin with no
    // buttons held.
    if (fWindow != nullptr && fWindow->NativeWindow() != nullptr)
        fWindow->_GetPointer(&where, &held);
    if (location != nullptr)
        *location = where - _CanvasOrigin();
    if (buttons != nullptr)
        *buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
    if (fWindow == nullptr)
        return B_ERROR;
    if (mask & B_POINTER_EVENTS) {
        // The window holds one mouse view, so a later request by another view replaces this one.
        fWindow->fMouseView = this;
        fWindow->fMouseViewUntilUp = true;
    }
    return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options)
{
    // Stored even when the view is unattached, although the call then returns B_ERROR.
    fEventMask = mask;
    return SetMouseEventMask(mask, options);
}

// Drawing state

void BView::SetViewColor(rgb_color color)
{
    platform::KillPoint();
    _AssertLocked();
    // Nothing is invalidated here, so a caller that wants the new colour shown at once must call
    // Invalidate().
    fViewColor = color;
}

void BView::SetHighColor(rgb_color color)
{
    platform::KillPoint();
    _AssertLocked();
    fHighColor = color;
    // The view keeps the lasting value. The shared painter is updated only while this view is
    // current, since otherwise the change would land in another view's drawing. The other drawing
    // state setters follow the same rule.
    if (fCanvas != nullptr && fCanvas->current == this)
        fCanvas->painter.SetHighColor(color);
}

void BView::SetLowColor(rgb_color color)
{
    platform::KillPoint();
    _AssertLocked();
    fLowColor = color;
    if (fCanvas != nullptr && fCanvas->current == this)
        fCanvas->painter.SetLowColor(color);
}

void BView::SetPenSize(float size)
{
    platform::KillPoint();
    _AssertLocked();
    fPenSize = size;
    if (fCanvas != nullptr && fCanvas->current == this)
        fCanvas->painter.SetPenSize(size);
}

void BView::SetDrawingMode(drawing_mode mode)
{
    platform::KillPoint();
    _AssertLocked();
    fDrawingMode = mode;
    if (fCanvas != nullptr && fCanvas->current == this)
        fCanvas->painter.SetDrawingMode(mode);
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    _AssertLocked();
    if (font == nullptr)
        return;
    // A full mask copies the whole font, including properties that have no branch of their own
    // below; a partial one changes just the parts named.
    if ((mask & B_FONT_ALL) == B_FONT_ALL) {
        fFont = *font;
        return;
    }
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        font_family family;
        font_style style;
        font->GetFamilyAndStyle(&family, &style);
        fFont.SetFamilyAndStyle(family, style);
    }
    if (mask & B_FONT_SIZE)
        fFont.SetSize(font->Size());
    if (mask & B_FONT_FACE)
        fFont.SetFace(font->Face());
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fFont;
}

void BView::SetFontSize(float size)
{
    fFont.SetSize(size);
}

float BView::StringWidth(const char* string) const
{
    return string != nullptr ? fFont.StringWidth(string) : 0;
}

float BView::StringWidth(const char* string, int32 length) const
{
    return string != nullptr ? fFont.StringWidth(string, length) : 0;
}

void BView::GetFontHeight(font_height* height) const
{
    fFont.GetHeight(height);
}

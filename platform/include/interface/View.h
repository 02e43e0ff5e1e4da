// BView: a rectangle of a window (or of a bitmap that accepts views) that
// draws itself and answers input.
//
// Views form a tree; the window, or the bitmap, owns the whole tree and
// deletes it. A view's hooks run in its looper's thread with the looper
// locked, and every other call must also be made with the looper locked
// (LockLooper): the window's lock for a view in a window, the bitmap's own
// lock for a view in a bitmap (never a window's). Debug builds assert it.
//
// Drawing is asynchronous, as on the platform: drawing calls go through
// the software painter into the window's backing store (or the bitmap's
// pixels), clipped to the part of the view that shows and, inside Draw(),
// to the area being updated. Consecutive strokes of one view with the same
// colour, pen and mode are gathered and composited together when the view
// is synced, flushed or unlocked, when its drawing state changes, and when
// the pixels are read. Changed pixels of a window reach the screen after
// each message the window dispatches and on Sync, Flush and UnlockLooper.
//
// Stacking of siblings: a view with B_WILL_DRAW lies above every sibling
// without it; among siblings of the same kind, a later-attached view lies
// above an earlier one. A background view (no B_WILL_DRAW, only its view
// colour) attached last to cover the window so stays below the controls
// attached before it, for drawing and for the mouse alike.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

#include <new>
#include <vector>

class BBitmap;
class BMessage;
class BStrokeChain;
class BWindow;
class BLooper;

namespace platform {
struct ViewCanvas;
}

// Resizing modes: how a view follows its parent's edges. Four bits for
// each of the view's left, top, right and bottom edges, telling which of
// the parent's edges it keeps its distance to.
enum {
    _VIEW_TOP_ = 1,
    _VIEW_LEFT_ = 2,
    _VIEW_BOTTOM_ = 3,
    _VIEW_RIGHT_ = 4,
    _VIEW_CENTER_ = 5,
};

constexpr uint32 _rule_(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
    return (top << 12) | (left << 8) | (bottom << 4) | right;
}

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_ALL_SIDES = _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_),
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,

    B_FOLLOW_LEFT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),
    B_FOLLOW_RIGHT = _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),
    B_FOLLOW_LEFT_RIGHT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),
    B_FOLLOW_H_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),

    B_FOLLOW_TOP = _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0),
    B_FOLLOW_BOTTOM = _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),
    B_FOLLOW_TOP_BOTTOM = _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),
    B_FOLLOW_V_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000,
    _B_RESERVED1_ = 0x40000000,
    B_WILL_DRAW = 0x20000000,
    B_PULSE_NEEDED = 0x10000000,
    B_NAVIGABLE_JUMP = 0x08000000,
    B_FRAME_EVENTS = 0x04000000,
    B_NAVIGABLE = 0x02000000,
    B_SUBPIXEL_PRECISE = 0x01000000,
    B_DRAW_ON_CHILDREN = 0x00800000,
    B_INPUT_METHOD_AWARE = 0x00400000,
};

// SetMouseEventMask.
enum {
    B_POINTER_EVENTS = 0x00000001,
    B_KEYBOARD_EVENTS = 0x00000002,
};
enum {
    B_LOCK_WINDOW_FOCUS = 0x00000001,
    B_SUSPEND_VIEW_FOCUS = 0x00000002,
    B_NO_POINTER_HISTORY = 0x00000004,
};

// Flags of BView::SetFlags that other kits of the layer also read.
constexpr uint32 B_VIEW_FLAGS_MASK = 0xffff0000;

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;

    // Creation may fail (memory, or a test's fault switch): new then gives
    // null, which callers test.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Hooks, called in the looper's thread with the looper locked.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    virtual void Draw(BRect updateRect);
    virtual void DrawAfterChildren(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void MakeFocus(bool focus = true);
    void MessageReceived(BMessage* message) override;

    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();

    // The layer's hook for keyboard shortcuts: the window offers each
    // command-key press (raw character, lower case, and the modifiers) to
    // every view of the window, depth first in attachment order, until one
    // returns true. BMenuBar overrides it to invoke its enabled items.
    virtual bool InvokeShortcut(uint32 rawChar, uint32 modifiers);

    // Tree
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* Parent() const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* FindView(const char* name) const;
    // The window the view is in; null for a view in a bitmap or unattached.
    BWindow* Window() const { return fWindow; }
    // The bitmap the view draws into when it is attached to one.
    BBitmap* Bitmap() const { return fBitmap; }

    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    // Composites pending drawing, sends changed pixels to the screen, then
    // unlocks the looper.
    void UnlockLooper();

    // Geometry. Frame is in the parent's coordinates (the window's for a
    // top-level view), Bounds in the view's own.
    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ScrollBy(float dx, float dy);
    void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    BPoint LeftTop() const { return Bounds().LeftTop(); }

    BPoint ConvertToParent(BPoint point) const;
    void ConvertToParent(BPoint* point) const { *point = ConvertToParent(*point); }
    BRect ConvertToParent(BRect rect) const;
    void ConvertToParent(BRect* rect) const { *rect = ConvertToParent(*rect); }
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertFromParent(BPoint* point) const { *point = ConvertFromParent(*point); }
    BRect ConvertFromParent(BRect rect) const;
    void ConvertFromParent(BRect* rect) const { *rect = ConvertFromParent(*rect); }
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
    BRect ConvertToScreen(BRect rect) const;
    void ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
    BRect ConvertFromScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) { fResizingMode = mode; }
    uint32 Flags() const { return fFlags; }
    void SetFlags(uint32 flags);

    // Hidden views neither draw nor take input; Hide and Show nest.
    void Hide();
    void Show();
    bool IsHidden() const;
    bool IsHidden(const BView* lookingFrom) const;

    // Focus
    bool IsFocus() const;

    // Input
    // The pointer in view coordinates and the buttons held, as last seen by
    // the display. checkQueue is accepted and changes nothing.
    void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);
    // Until the buttons are released, every pointer event of the window goes
    // to this view.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
    status_t SetEventMask(uint32 mask, uint32 options = 0);

    // Drawing state
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        SetViewColor(make_color(r, g, b, a));
    }
    rgb_color ViewColor() const { return fViewColor; }
    void SetHighColor(rgb_color color);
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        SetHighColor(make_color(r, g, b, a));
    }
    rgb_color HighColor() const { return fHighColor; }
    void SetLowColor(rgb_color color);
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        SetLowColor(make_color(r, g, b, a));
    }
    rgb_color LowColor() const { return fLowColor; }
    void SetPenSize(float size);
    float PenSize() const { return fPenSize; }
    void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const { return fDrawingMode; }
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetFontHeight(font_height* height) const;
    void MovePenTo(BPoint point) { fPenLocation = point; }
    void MovePenTo(float x, float y) { fPenLocation = BPoint(x, y); }
    void MovePenBy(float dx, float dy) { fPenLocation += BPoint(dx, dy); }
    BPoint PenLocation() const { return fPenLocation; }

    // Drawing
    void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
    void StrokePolygon(
        const BPoint* points, int32 count, bool closed = true, pattern p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);
    // Strokes every line of the chain (see StrokeChain.h) as StrokeLine
    // would, one after the other, and moves the pen to the last point. The
    // layer's own, for drawings of millions of lines.
    void StrokeChain(BStrokeChain* chain, pattern p = B_SOLID_HIGH);

    // Copies the bitmap's pixels: at a point (its top-left), scaled into a
    // rectangle (the whole bitmap), or a source rectangle of the bitmap into
    // a destination rectangle of the view. The Async forms are the same
    // here, since the pixels are copied before the call returns.
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);

    // Draws UTF-8 text with its baseline at the point (or at the pen) in the
    // high colour, and moves the pen to its end.
    void DrawString(const char* text, BPoint where);
    void DrawString(const char* text, int32 length, BPoint where);
    void DrawString(const char* text);
    void DrawString(const char* text, int32 length);

    // Marks the rectangle (view coordinates; the whole view) for redrawing:
    // the window calls Draw() of the views concerned, in its own thread,
    // after the message being dispatched.
    void Invalidate();
    void Invalidate(BRect rect);

    // Composites pending drawing and sends changed pixels to the screen;
    // Sync also waits until they are there.
    void Flush() const;
    void Sync() const;

    // Starts a drag of a copy of message. The bitmap, if any, is shown under
    // the pointer in mode with offset under the pointer; the drag takes it
    // over and deletes it. A drop target's reply goes to replyTo, or to this
    // view when it is null. The BRect form drags an outline of rect.
    void DragMessage(BMessage* message, BBitmap* bitmap, drawing_mode mode, BPoint offset,
        BHandler* replyTo = nullptr);
    void DragMessage(
        BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo = nullptr);
    void DragMessage(BMessage* message, BRect rect, BHandler* replyTo = nullptr);

    // The layer's own. Children from bottom to top as they stack; what to
    // add to a point in view coordinates to get window (or bitmap)
    // coordinates.
    void _ZOrder(std::vector<BView*>* out) const;
    BPoint _CanvasOrigin() const;

private:
    friend class BWindow;
    friend class BBitmap;
    friend struct platform::ViewCanvas;

    void _Attach(BWindow* window, BBitmap* bitmap, BLooper* looper, platform::ViewCanvas* canvas);
    void _CallAttached();
    void _Detach();
    void _CallDetached();
    void _Prepare(); // makes this view the painter's current view
    void _StrokeLineSlowly(BPoint start, BPoint end, const pattern& p);
    void _DrawForUpdate(); // fills and draws this view and its children
    void _StateChanged();
    void _ParentResized(float dx, float dy);
    void _GeometryChanged();
    void _AssertLocked() const;
    bool _WillDrawAbove(const BView* sibling) const;

    BRect fFrame;
    BPoint fScroll;
    uint32 fResizingMode;
    uint32 fFlags;
    BView* fParent = nullptr;
    std::vector<BView*> fChildren;
    BWindow* fWindow = nullptr;
    BBitmap* fBitmap = nullptr;
    platform::ViewCanvas* fCanvas = nullptr;
    int32 fHiddenLevel = 0;

    rgb_color fViewColor;
    rgb_color fHighColor;
    rgb_color fLowColor;
    float fPenSize = 1;
    drawing_mode fDrawingMode = B_OP_COPY;
    BFont fFont;
    BPoint fPenLocation;
    uint32 fEventMask = 0;
};

// BView's drawing calls: they go through the canvas's painter, with this
// view's state, origin and clipping (see ViewCanvas.h).
#include <View.h>

#include "display/Display.h"
#include "interface/painter/SharedPixels.h"
#include "interface/ViewCanvas.h"
#include "kernel/KillPoint.h"
#include "kernel/SystemColorMap.h"

#include <Bitmap.h>
#include <Message.h>
#include <Messenger.h>
#include <StrokeChain.h>
#include <Window.h>

#include <cstring>

using platform::IntRect;
using platform::PixelRegion;
using platform::PixelsOf;

namespace {

// The canvas rectangle of a view's bounds.
BRect CanvasRect(const BView* view, BPoint origin)
{
    return view->Bounds().OffsetByCopy(origin);
}

// Bounds have inclusive edges, hence the + 1: (0, 0, 15, 15) is 16 pixels wide. The result carries
// the pointer from PixelsForCopy(), not pixels of its own.
platform::SourceImage SourceOf(const BBitmap* bitmap)
{
    platform::SourceImage source;
    source.bits = bitmap->PixelsForCopy();
    source.width = bitmap->Bounds().IntegerWidth() + 1;
    source.height = bitmap->Bounds().IntegerHeight() + 1;
    source.bytesPerRow = bitmap->BytesPerRow();
    source.space = bitmap->ColorSpace();
    source.colorMap = platform::SystemColorMap();
    return source;
}

} // namespace

// Computes the view's clipping from the tree as it is now and loads the painter with the view's
// state. It runs when another view, or none, was current, and twice at most for a view in
// _DrawForUpdate().
void BView::_Prepare()
{
    platform::ViewCanvas* canvas = fCanvas;
    // What is still queued belongs to the previous view and must be drawn with that view's
    // clipping and colours, before they are replaced below.
    canvas->painter.Flush();

    // What shows of this view: its bounds, cut by every ancestor, minus the
    // siblings (of it and of its ancestors) that lie above, minus its own
    // children unless it draws on them.
    PixelRegion visible;
    // A hidden view keeps an empty region, so the painter is given a clipping list without
    // rectangles.
    if (!IsHidden()) {
        const BPoint origin = _CanvasOrigin();
        visible.Include(PixelsOf(CanvasRect(this, origin)));
        // Each round cuts by one parent and then takes away the siblings covering the branch this
        // view is in. At the first level that branch is the view itself, further up it is the
        // ancestor reached so far.
        for (const BView* view = this; view->fParent != nullptr; view = view->fParent) {
            const BView* parent = view->fParent;
            visible.Intersect(PixelsOf(CanvasRect(parent, parent->_CanvasOrigin())));
            const BPoint parentOrigin = parent->_CanvasOrigin();
            for (const BView* sibling : parent->fChildren) {
                if (sibling != view && sibling->fHiddenLevel == 0 && sibling->_WillDrawAbove(view))
                    visible.Exclude(PixelsOf(sibling->fFrame.OffsetByCopy(parentOrigin)));
            }
        }
        if (!(fFlags & B_DRAW_ON_CHILDREN)) {
            for (const BView* child : fChildren) {
                if (child->fHiddenLevel == 0)
                    visible.Exclude(PixelsOf(child->fFrame.OffsetByCopy(origin)));
            }
        }
        // These limits are canvas units, not buffer pixels, as are all the rectangles gathered
        // here.
        visible.Intersect(IntRect { 0, 0, canvas->width - 1, canvas->height - 1 });
        // During an update even a view that draws outside its Draw() argument stays within the
        // pixels being redrawn.
        if (canvas->updating)
            visible.Intersect(canvas->updateRegion);
    }
    const auto& rects = visible.Rects();
    canvas->painter.SetClipping(rects.data(), int32(rects.size()));
    canvas->painter.SetOrigin(_CanvasOrigin());
    canvas->painter.SetHighColor(fHighColor);
    canvas->painter.SetLowColor(fLowColor);
    canvas->painter.SetPenSize(fPenSize);
    canvas->painter.SetDrawingMode(fDrawingMode);
    canvas->painter.SetAntialiasing((fFlags & B_SUBPIXEL_PRECISE) != 0);
    // From now on BEGIN_DRAWING() compares only this pointer and skips the work above. A change to
    // the view's state or to the tree therefore reaches the painter only if it is passed on
    // directly or the current view is dropped.
    canvas->current = this;
}

// Every drawing call starts here: a kill point, the lock check, and the
// painter made ready for this view. False when there is nothing to draw on.
#define BEGIN_DRAWING()                                                                            \
    platform::KillPoint();                                                                         \
    _AssertLocked();                                                                               \
    platform::ViewCanvas* canvas = fCanvas;                                                        \
    if (canvas == nullptr)                                                                         \
        return;                                                                                    \
    if (canvas->current != this)                                                                   \
    _Prepare()

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    // The hot path of a drawing of millions of strokes: with the painter set
    // up for this view and no kill pending, the line goes straight into the
    // painter's queue, and no call on the way makes the points wait in other
    // registers.
    fPenLocation = end;
    // The pen has moved already, so it ends up at end on the slow way too, even when there is no
    // canvas to draw on.
    platform::ViewCanvas* canvas = fCanvas;
    // The tests run in this order so that canvas is known to be non-null before it is used, and a
    // line is queued only when the painter holds this view's state. If QueueLine() declines the
    // line, the slow way draws it.
    if (!platform::IsMarkedForKill() && canvas != nullptr && canvas->current == this
        && canvas->painter.QueueLine(start, end, p)) [[likely]]
        return;
    _StrokeLineSlowly(start, end, p);
}

// Does what the short way leaves out: the kill point, the lock check and, if another view is
// current, _Prepare().
void BView::_StrokeLineSlowly(BPoint start, BPoint end, const pattern& p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokeLine(start, end, p);
}

void BView::StrokeChain(BStrokeChain* chain, pattern p)
{
    BEGIN_DRAWING();
    BPoint last;
    if (chain != nullptr && canvas->painter.StrokeChain(*chain, p, &last))
        fPenLocation = last;
}

void BView::StrokeLine(BPoint end, pattern p)
{
    // The start is passed by value, so it keeps the old pen location while the called method moves
    // the pen to end.
    StrokeLine(fPenLocation, end, p);
}

// Leaves the pen where it is, as do the other shapes below; only lines and strings move it.
void BView::StrokeRect(BRect rect, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokeRect(rect, p);
}

void BView::FillRect(BRect rect, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.FillRect(rect, p);
}

void BView::InvertRect(BRect rect)
{
    BEGIN_DRAWING();
    canvas->painter.InvertRect(rect);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokeEllipse(rect, p);
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    // The radii reach out from the centre to both sides: centre (50, 40) with radii 10 and 5 gives
    // (40, 35, 60, 45).
    StrokeEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.FillEllipse(rect, p);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    // Converted just as in StrokeEllipse(), so that an outline and a fill with the same centre and
    // radii get the same rectangle.
    FillEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokeRoundRect(rect, xRadius, yRadius, p);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.FillRoundRect(rect, xRadius, yRadius, p);
}

void BView::StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokeTriangle(a, b, c, p);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.FillTriangle(a, b, c, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.StrokePolygon(points, count, closed, p);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
    BEGIN_DRAWING();
    canvas->painter.FillPolygon(points, count, p);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
    BEGIN_DRAWING();
    // Tested after BEGIN_DRAWING(), so a call with an unusable bitmap still passes the kill point
    // and the lock check.
    if (bitmap == nullptr || !bitmap->IsValid())
        return;
    if (bitmap->Canvas() == canvas)
        return; // a bitmap cannot be drawn into itself
    canvas->painter.DrawBitmap(SourceOf(bitmap), source, destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
    // Needed here although the called method tests for null as well, since Bounds() is read from
    // the bitmap first.
    if (bitmap == nullptr)
        return;
    DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    // The destination has the size of the source, with its left top corner at where: bounds (0, 0,
    // 15, 15) at (100, 20) become (100, 20, 115, 35).
    DrawBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds().OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
    DrawBitmap(bitmap, fPenLocation);
}

// The Async calls take the very path of the plain ones, so both kinds can be mixed and keep their
// order.
void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
{
    DrawBitmap(bitmap, source, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destination)
{
    DrawBitmap(bitmap, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
    DrawBitmap(bitmap, where);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
    DrawBitmap(bitmap);
}

void BView::DrawString(const char* text, int32 length, BPoint where)
{
    // Set ahead of the early returns, so the pen is at where even if nothing gets drawn.
    fPenLocation = where;
    BEGIN_DRAWING();
    if (text == nullptr)
        return;
    // The painter returns where the pen ends up, which lets the variants without a position carry
    // on from the last string.
    fPenLocation = canvas->painter.DrawString(text, length, where, fFont);
}

void BView::DrawString(const char* text, BPoint where)
{
    DrawString(text, -1, where);
}

void BView::DrawString(const char* text)
{
    DrawString(text, -1, fPenLocation);
}

void BView::DrawString(const char* text, int32 length)
{
    DrawString(text, length, fPenLocation);
}

void BView::Invalidate(BRect rect)
{
    platform::KillPoint();
    _AssertLocked();
    // Without a window there is no update cycle to take the area, and a hidden view has nothing on
    // show to redraw.
    if (fWindow == nullptr || IsHidden() || !rect.IsValid())
        return;
    // Only what the view covers, in window coordinates.
    BRect inWindow = (rect & Bounds()).OffsetByCopy(_CanvasOrigin());
    // This only records the area; Draw() is called later, from BWindow::_Update().
    fWindow->_Invalidate(inWindow);
}

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::Flush() const
{
    platform::KillPoint();
    _AssertLocked();
    if (fCanvas == nullptr)
        return;
    // In a window the finished pixels must also be sent to the display. A canvas without a window
    // has its result in memory once the painter's queue is empty.
    if (fWindow != nullptr)
        fWindow->_FlushAndUpload();
    else
        fCanvas->painter.Flush();
}

void BView::Sync() const
{
    // Uploads return once the display has the pixels, so a flush is a sync.
    Flush();
}

void BView::DragMessage(
    BMessage* message, BBitmap* bitmap, drawing_mode mode, BPoint offset, BHandler* replyTo)
{
    platform::KillPoint();
    _AssertLocked();
    // The drag owns the bitmap from here on, whatever happens.
    std::unique_ptr<BBitmap> image(bitmap);
    if (message == nullptr || fWindow == nullptr)
        return;
    platform::Display* display = platform::GetDisplay();
    if (display == nullptr)
        return;

    platform::DragRequest request;
    request.message = *message;
    request.mode = mode;
    request.offset = offset;
    request.source = fWindow->NativeWindow();
    request.replyTo = BMessenger(replyTo != nullptr ? replyTo : this);
    if (image != nullptr && image->IsValid()) {
        const int32 width = image->Bounds().IntegerWidth() + 1;
        const int32 height = image->Bounds().IntegerHeight() + 1;
        const uint8* bits = image->PixelsForCopy();
        request.imageWidth = width;
        request.imageHeight = height;
        request.imagePixels.resize(size_t(width) * height * 4);
        uint8* out = request.imagePixels.data();
        const rgb_color* map = platform::SystemColorMap();
        for (int32 y = 0; y < height; y++) {
            const uint8* row = bits + size_t(y) * image->BytesPerRow();
            for (int32 x = 0; x < width; x++, out += 4) {
                switch (image->ColorSpace()) {
                case B_CMAP8: {
                    const rgb_color c = map[row[x]];
                    out[0] = c.blue, out[1] = c.green, out[2] = c.red, out[3] = c.alpha;
                    break;
                }
                case B_RGB32: {
                    // Read whole: a drawing may be stroking into the image.
                    const uint32 value = platform::LoadPixel(row + 4 * x);
                    std::memcpy(out, &value, 3);
                    out[3] = 255;
                    break;
                }
                default: {
                    const uint32 value = platform::LoadPixel(row + 4 * x);
                    std::memcpy(out, &value, 4);
                    break;
                }
                }
            }
        }
    }
    display->StartDrag(std::move(request));
}

void BView::DragMessage(BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo)
{
    DragMessage(message, bitmap, B_OP_COPY, offset, replyTo);
}

void BView::DragMessage(BMessage* message, BRect rect, BHandler* replyTo)
{
    // An outline of rect: a frame in the pointer's place, half transparent.
    BPoint pointer;
    uint32 buttons;
    // Passing false asks for the pointer as it is now instead of going through waiting mouse
    // messages. The result is in the view's coordinates, like rect.
    GetMouse(&pointer, &buttons, false);
    platform::KillPoint();
    if (message == nullptr || fWindow == nullptr || !rect.IsValid())
        return;
    platform::Display* display = platform::GetDisplay();
    if (display == nullptr)
        return;
    platform::DragRequest request;
    request.message = *message;
    request.mode = B_OP_BLEND;
    // Where the pointer holds the image: with the pointer at (30, 25) and rect starting at (10,
    // 20) the offset is (20, 5).
    request.offset = pointer - rect.LeftTop();
    request.source = fWindow->NativeWindow();
    request.replyTo = BMessenger(replyTo != nullptr ? replyTo : this);
    request.imageWidth = rect.IntegerWidth() + 1;
    request.imageHeight = rect.IntegerHeight() + 1;
    // All zero means fully transparent, so only the frame set below will show.
    request.imagePixels.assign(size_t(request.imageWidth) * request.imageHeight * 4, 0);
    for (int32 y = 0; y < request.imageHeight; y++) {
        for (int32 x = 0; x < request.imageWidth; x++) {
            // Only the alpha byte is set, which makes the frame black. In an image 10 pixels wide,
            // (9, 2) is on the right edge and its alpha is byte (2 * 10 + 9) * 4 + 3 = 119.
            if (x == 0 || y == 0 || x == request.imageWidth - 1 || y == request.imageHeight - 1)
                request.imagePixels[(size_t(y) * request.imageWidth + x) * 4 + 3] = 255;
        }
    }
    display->StartDrag(std::move(request));
}

// Lists the children back to front: those without B_WILL_DRAW first, then those with it, each
// group in the order of fChildren. Two passes keep that order within the groups.
void BView::_ZOrder(std::vector<BView*>* out) const
{
    out->clear();
    for (BView* child : fChildren) {
        if (!(child->fFlags & B_WILL_DRAW))
            out->push_back(child);
    }
    for (BView* child : fChildren) {
        if (child->fFlags & B_WILL_DRAW)
            out->push_back(child);
    }
}

// Redraws this view and then its children, back to front, within the canvas's updateRegion.
// BWindow::_Update() starts it at the top view with updating set.
void BView::_DrawForUpdate()
{
    platform::ViewCanvas* canvas = fCanvas;
    if (fHiddenLevel > 0 || canvas == nullptr)
        return;
    const BPoint origin = _CanvasOrigin();
    // A copy, because the siblings still to come need the whole updateRegion.
    PixelRegion mine = canvas->updateRegion;
    mine.Intersect(PixelsOf(CanvasRect(this, origin)));
    // Children are clipped to their parent, so the whole branch can be skipped.
    if (mine.IsEmpty())
        return;

    canvas->current = nullptr;
    // Also needed without B_WILL_DRAW, since the background is filled through the same clipping.
    _Prepare();
    if (fViewColor != B_TRANSPARENT_COLOR) {
        canvas->painter.SetHighColor(fViewColor);
        canvas->painter.SetDrawingMode(B_OP_COPY);
        canvas->painter.FillRect(Bounds());
        // Draw() finds this view current and will not call _Prepare() again, so the view's own
        // colour and mode must be put back here.
        canvas->painter.SetHighColor(fHighColor);
        canvas->painter.SetDrawingMode(fDrawingMode);
    }
    const IntRect box = mine.Bounds();
    // From canvas to view coordinates: with the origin at (20, 30) the box (25, 30, 39, 49)
    // becomes (5, 0, 19, 19). It is the bounding box and may hold pixels that need no redrawing;
    // the clipping leaves those alone.
    const BRect updateRect = platform::RectOf(box).OffsetByCopy(-origin.x, -origin.y);
    if (fFlags & B_WILL_DRAW) {
        Draw(updateRect);
        canvas->painter.Flush();
    }
    std::vector<BView*> children;
    _ZOrder(&children);
    for (BView* child : children)
        child->_DrawForUpdate();
    if ((fFlags & B_WILL_DRAW) && (fFlags & B_DRAW_ON_CHILDREN)) {
        // The children have loaded the painter with their own state, so this view has to be set up
        // once more to draw over them.
        canvas->current = nullptr;
        _Prepare();
        DrawAfterChildren(updateRect);
    }
}

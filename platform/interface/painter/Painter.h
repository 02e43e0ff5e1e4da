// The software painter behind every view: window backing stores and bitmaps
// that accept views alike.
#pragma once

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <cstring>
#include <memory>
#include <vector>

class BFont;
class BStrokeChain;

namespace platform {

// A rectangle of whole pixels with inclusive edges, in buffer coordinates.
struct IntRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr int32 Width() const { return right - left + 1; }
    constexpr int32 Height() const { return bottom - top + 1; }
};

// The pixels the painter draws into: 32 bits a pixel, blue, green, red and
// alpha (or unused) in memory, as B_RGB32 and B_RGBA32. The memory is
// borrowed from the bitmap or backing store that owns it.
struct PixelBuffer {
    uint8* bits = nullptr;
    int32 width = 0;
    int32 height = 0;
    int32 bytesPerRow = 0;
};

// A picture handed to DrawBitmap: B_RGB32, B_RGBA32 or B_CMAP8. For B_CMAP8
// colorMap is the 256-entry map the indices refer to. Borrowed for the call.
struct SourceImage {
    const uint8* bits = nullptr;
    int32 width = 0;
    int32 height = 0;
    int32 bytesPerRow = 0;
    color_space space = B_RGB32;
    const rgb_color* colorMap = nullptr;
};

class StrokeGatherer;
// A line waiting in the gatherer's queue to be rasterised, in buffer
// coordinates.
struct QueuedStroke {
    float ax, ay, bx, by;
};

// Painter draws lines, shapes, bitmaps and text into one PixelBuffer with the
// state its view sets: origin (added to every coordinate to get canvas
// coordinates), clipping (a few rectangles of canvas pixels; nothing is drawn
// outside them nor outside the buffer), high and low colour, pen size,
// drawing mode and antialiasing.
//
// A window's painter also has a scale, the screen pixels a unit takes (see
// display/DisplayScale.h): coordinates, clipping, pen sizes and font sizes
// stay in units and the painter draws them that much bigger, text from
// glyphs rendered at the scaled size. Canvas pixel (x, y) is then the
// buffer's pixels from ScaledEdge(x) to ScaledEdge(x + 1) - 1. A bitmap's
// painter keeps scale 1, where canvas and buffer pixels are the same.
//
// Strokes are gathered, as the platform's drawing is asynchronous: strokes of
// one colour, pen, mode and pattern write their coverage into an 8-bit mask,
// combined by maximum, and the mask is composited once by Flush(). A curve
// that runs over itself many times so keeps its soft edges. Every setter
// whose value changes, every other drawing operation and SetTarget flush
// first; the view calls Flush() itself when it is synced, flushed or
// unlocked and before its pixels are read.
//
// One thread uses a painter at a time, under the lock of the view's window or
// bitmap; the painter takes no lock of its own (the font cache behind
// DrawString locks itself, and the stroke worker, when on, is handed its
// blocks under a lock of its own). StrokeLine allocates nothing.
class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Flushes, then draws into buffer from now on; the clipping becomes the
    // whole buffer.
    void SetTarget(const PixelBuffer& buffer);
    const PixelBuffer& Target() const { return fTarget; }

    // Flushes; from now on a unit takes scale pixels (1 to 4). The
    // clipping becomes the whole buffer.
    void SetScale(float scale);
    float Scale() const { return fScale; }

    void SetOrigin(BPoint origin)
    {
        fOrigin = origin;
        fOffset
            = BPoint(origin.x * fScale + (fScale - 1) / 2, origin.y * fScale + (fScale - 1) / 2);
    }
    BPoint Origin() const { return fOrigin; }

    // Rectangles of canvas pixels, cut to the buffer. An empty list clips
    // everything away. The list is copied.
    void SetClipping(const IntRect* rects, int32 count);
    void SetClipping(const BRect* rects, int32 count);
    void ClearClipping();
    // The clipping in the buffer's pixels.
    int32 CountClippingRects() const { return fClipCount; }
    IntRect ClippingRectAt(int32 index) const;
    IntRect ClippingBounds() const { return fClipBounds; }

    // The buffer's pixels that canvas pixels cover.
    IntRect BufferPixels(const IntRect& canvasPixels) const
    {
        return fScale == 1 ? canvasPixels : _ScaledPixels(canvasPixels);
    }

    void SetHighColor(rgb_color color)
    {
        if (color != fHigh)
            _ChangeState(), fHigh = color;
    }
    void SetLowColor(rgb_color color)
    {
        if (color != fLow)
            _ChangeState(), fLow = color;
    }
    // Pen sizes below 1 draw as 1 (a line is never thinner than a pixel).
    void SetPenSize(float size);
    void SetDrawingMode(drawing_mode mode)
    {
        if (mode != fMode)
            _ChangeState(), fMode = mode;
    }
    // On for B_SUBPIXEL_PRECISE views: lines, ellipses and polygons get soft
    // edges at sub-pixel positions. Off: crisp pixels, a pen-1 line from
    // (x0, y) to (x1, y) with whole coordinates covers exactly those pixels.
    void SetAntialiasing(bool on)
    {
        if (on != fAntialiasing)
            _ChangeState(), fAntialiasing = on;
    }
    rgb_color HighColor() const { return fHigh; }
    rgb_color LowColor() const { return fLow; }
    float PenSize() const { return fPenSize; }
    drawing_mode DrawingMode() const { return fMode; }
    bool Antialiasing() const { return fAntialiasing; }

    // A line with round ends: a zero-length line is a dot of the pen's size,
    // and a chain of short lines a smooth curve of even width. Gathered until
    // the next Flush().
    void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH)
    {
        if (!QueueLine(from, to, p))
            _StrokeLine(from, to, p);
    }
    // StrokeLine's usual case, inline: the line waits with others in the
    // gatherer's queue. False, with nothing done, when the pattern changes,
    // no strokes are gathered yet or the queue is full: then StrokeLine.
    bool QueueLine(BPoint from, BPoint to, const pattern& p)
    {
        uint64 a, b;
        std::memcpy(&a, p.data, 8);
        std::memcpy(&b, fPendingPattern.data, 8);
        if (a != b || fLineCount >= fLineLimit)
            return false;
        fLines[fLineCount++] = QueuedStroke { from.x + fOrigin.x, from.y + fOrigin.y,
            to.x + fOrigin.x, to.y + fOrigin.y };
        return true;
    }

    // Every line of the chain (StrokeChain.h), as StrokeLine one by one
    // would draw them, gathered with the others; a bitmap's chain is drawn
    // on several threads. Sets *last to the chain's last point; false when
    // it has none. A kill point: between blocks, and while the chain's
    // threads finish, a killed caller ends with a prefix of the chain
    // gathered.
    bool StrokeChain(BStrokeChain& chain, const pattern& p, BPoint* last);

    // Rectangles have inclusive edges; a pen-1 outline lies on the edge pixels.
    void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    void StrokePolygon(
        const BPoint* points, int32 count, bool closed = true, const pattern& p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);

    // Copies source's pixels in the source rectangle (source coordinates) to
    // the destination rectangle (view coordinates), scaled to the nearest
    // pixel when the sizes differ; parts of the source rectangle outside the
    // picture draw nothing. B_OP_COPY copies, B_OP_OVER skips
    // B_TRANSPARENT_MAGIC_RGBA32 (or index B_TRANSPARENT_MAGIC_CMAP8),
    // B_OP_BLEND averages with what is there, B_OP_ALPHA blends by the
    // source's alpha (B_RGBA32) or the transparent colour's absence.
    void DrawBitmap(const SourceImage& source, BRect sourceRect, BRect destinationRect);

    // Draws UTF-8 text (length bytes, or up to the terminator when length is
    // negative) with its baseline starting at baseline (view coordinates), in
    // the high colour, antialiased. Returns where the next character would go.
    BPoint DrawString(const char* text, int32 length, BPoint baseline, const BFont& font);

    // Bitmaps turn this on: their long runs of strokes (a curve of millions)
    // are rasterised on a worker thread of the painter's own, a block at a
    // time, while the caller computes the next points. Everything that needs
    // the pixels waits for it (Flush, and so every state change, every
    // other drawing call and SetTarget), so what a caller sees is exactly
    // what the painter draws without it. Off by default; where the process
    // may run on one core only, strokes stay on the caller's thread.
    void SetStrokeWorker(bool on);
    // True once strokes have been rasterised on the worker.
    bool StrokeWorkerStarted() const;

    // Composites the gathered strokes; cheap when there are none.
    void Flush()
    {
        if (fPending)
            _Flush();
    }
    bool HasPendingStrokes() const { return fPending; }

    // The bounding box of the pixels changed since the last call, in buffer
    // coordinates, including gathered strokes only once flushed. False when
    // nothing changed.
    bool TakeChangedBounds(IntRect* bounds);

private:
    void _ChangeState() { Flush(); }
    IntRect _ScaledPixels(const IntRect& canvasPixels) const;
    void _SetBufferClipping(const IntRect* rects, int32 count);
    void _ChangePattern(const pattern& p);
    void _StrokeLine(BPoint from, BPoint to, const pattern& p);
    // Makes the gatherer ready for strokes; false when nothing can be drawn.
    bool _BeginStrokes();
    bool _StrokeChainSlowly(BStrokeChain& chain, const pattern& p, BPoint* last);
    void _Flush();

public:
    // For the painter's own drawing routines; not for views.
    struct Internals;

private:
    friend struct Internals;

    PixelBuffer fTarget;
    BPoint fOrigin;
    float fScale = 1;
    // fOrigin in buffer pixels: a point p of the view is at p * fScale +
    // fOffset in the buffer, which maps the centre of a canvas pixel to the
    // centre of the pixels that show it.
    BPoint fOffset;
    std::vector<IntRect> fClip;
    int32 fClipCount = 0;
    IntRect fClipBounds;

    rgb_color fHigh = { 0, 0, 0, 255 };
    rgb_color fLow = { 255, 255, 255, 255 };
    float fPenSize = 1;
    drawing_mode fMode = B_OP_COPY;
    bool fAntialiasing = false;

    // Gathered strokes: coverage mask of the buffer's size, and the box of
    // its non-zero pixels.
    bool fPending = false;
    bool fStrokeWorker = false;
    pattern fPendingPattern = B_SOLID_HIGH;
    std::unique_ptr<StrokeGatherer> fGatherer;
    // The gatherer's queue, which StrokeLine fills with lines in buffer
    // coordinates. QueueLine fills it up to the limit, which is 0 while no
    // strokes are gathered and in a scaled window (whose lines StrokeLine
    // scales on the way).
    QueuedStroke* fLines = nullptr;
    int fLineCount = 0;
    int fLineLimit = 0;
    int fQueueLength = 0;

    IntRect fChanged;
};

} // namespace platform

/*
 * Draws lines, rectangles, ellipses and round rectangles into a pixel buffer, cut to a list of
 * clip rectangles. Lines are not painted as they come: they are queued for a StrokeGatherer, which
 * turns them into a coverage mask, and _Flush later paints that mask as one shape. The other
 * shapes are painted at once, by spans. The pending lines therefore have to be flushed before
 * another shape is painted and before the target, scale, clipping, pen or pattern changes, or they
 * would land in the wrong order or with the wrong settings. Painted areas add up in fChanged until
 * TakeChangedBounds collects them.
 */
#include "interface/painter/Painter.h"

#include "display/DisplayScale.h"
#include "interface/painter/Compositing.h"
#include "interface/painter/StrokeGatherer.h"
#include "kernel/KillPoint.h"

#include <StrokeChain.h>

#include <cmath>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Inside out on purpose: it counts as invalid, so Include replaces it with the first area painted
// instead of joining the two.
constexpr IntRect kEmptyBounds { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };

} // namespace

Painter::Painter()
    : fChanged(kEmptyBounds)
{
}

Painter::~Painter() = default;

void Painter::SetTarget(const PixelBuffer& buffer)
{
    // The queued lines belong to the old buffer, and their mask was begun with its size.
    Flush();
    fTarget = buffer;
    // The old clip rectangles were cut to the old buffer. A caller that wants its own clipping has
    // to set it after the target.
    ClearClipping();
}

void Painter::SetScale(float scale)
{
    Flush();
    fScale = std::clamp(scale, kMinimumScale, kMaximumScale);
    SetOrigin(fOrigin);
    // The clipping is kept in buffer pixels, which the old scale determined, so it is dropped here
    // and has to be set again after a change of scale.
    ClearClipping();
}

// Right and bottom are inclusive, so the edge one past them is scaled and 1 taken off again.
// Neighbours then share a scaled edge, with no gap or overlap: at scale 2, 0..4 becomes 0..9 and
// 5..9 becomes 10..19.
IntRect Painter::_ScaledPixels(const IntRect& r) const
{
    if (!r.IsValid())
        return r;
    return IntRect { ScaledEdge(float(r.left), fScale), ScaledEdge(float(r.top), fScale),
        ScaledEdge(float(r.right) + 1, fScale) - 1, ScaledEdge(float(r.bottom) + 1, fScale) - 1 };
}

void Painter::SetClipping(const IntRect* rects, int32 count)
{
    if (fScale == 1) {
        _SetBufferClipping(rects, count);
        return;
    }
    std::vector<IntRect> scaled;
    // A negative count would turn into a huge size_t; it is treated as no rectangles.
    scaled.reserve(size_t(std::max(count, 0)));
    for (int32 i = 0; i < count; i++)
        scaled.push_back(_ScaledPixels(rects[i]));
    _SetBufferClipping(scaled.data(), int32(scaled.size()));
}

// Takes rectangles in buffer pixels, cuts them to the buffer and drops the empty ones, so the
// painting loops need no bounds checks of their own. They should not overlap: a pixel in two of
// them is painted twice, and B_OP_INVERT would put it back as it was. With none left, nothing is
// drawn.
void Painter::_SetBufferClipping(const IntRect* rects, int32 count)
{
    // Has to come before fClip changes, as _Flush cuts the pending mask by it.
    Flush();
    IntRect whole { 0, 0, fTarget.width - 1, fTarget.height - 1 };
    fClip.clear();
    fClipBounds = IntRect {};
    for (int32 i = 0; i < count; i++) {
        IntRect r = Intersect(rects[i], whole);
        if (!r.IsValid())
            continue;
        fClip.push_back(r);
        Include(fClipBounds, r);
    }
    fClipCount = int32(fClip.size());
}

void Painter::SetClipping(const BRect* rects, int32 count)
{
    std::vector<IntRect> converted;
    converted.reserve(size_t(std::max(count, 0)));
    for (int32 i = 0; i < count; i++) {
        // Edges go to the nearest pixel, halves upwards: 10.5 becomes 11 and -0.5 becomes 0.
        converted.push_back(IntRect { RoundToPixel(rects[i].left), RoundToPixel(rects[i].top),
            RoundToPixel(rects[i].right), RoundToPixel(rects[i].bottom) });
    }
    SetClipping(converted.data(), int32(converted.size()));
}

void Painter::ClearClipping()
{
    IntRect whole { 0, 0, fTarget.width - 1, fTarget.height - 1 };
    // The whole buffer is in buffer pixels already, so this goes past SetClipping, which would
    // scale it.
    _SetBufferClipping(&whole, 1);
}

IntRect Painter::ClippingRectAt(int32 index) const
{
    if (index < 0 || index >= fClipCount)
        return IntRect {};
    return fClip[size_t(index)];
}

void Painter::SetPenSize(float size)
{
    // Written as a negation so that NaN becomes 1 as well.
    if (!(size >= 1))
        size = 1;
    // Setting the same size again keeps the batch open, so lines go on gathering in one mask. A
    // new size ends it, because the gatherer is given one pen width for the whole batch.
    if (size != fPenSize) {
        Flush();
        fPenSize = size;
    }
}

void Painter::SetStrokeWorker(bool on)
{
    if (on == fStrokeWorker)
        return;
    Flush();
    fStrokeWorker = on;
    // Without a gatherer yet, the stored flag is passed on when _BeginStrokes makes one.
    if (fGatherer)
        fGatherer->SetUseWorker(on);
}

bool Painter::StrokeWorkerStarted() const
{
    return fGatherer && fGatherer->WorkerStarted();
}

// Hands over the area painted since the last call and starts afresh. Lines still queued are not in
// it, as nothing is flushed here; on false, bounds is left as it was.
bool Painter::TakeChangedBounds(IntRect* bounds)
{
    if (!fChanged.IsValid())
        return false;
    *bounds = fChanged;
    fChanged = kEmptyBounds;
    return true;
}

void Painter::_ChangePattern(const pattern& p)
{
    // _Flush paints with fPendingPattern, so the old pattern has to stay in place until it is
    // done.
    Flush();
    fPendingPattern = p;
}

// Opens a batch of strokes unless one is open. False means there is nothing to draw on; no batch
// is opened then, and the next stroke tries again.
bool Painter::_BeginStrokes()
{
    if (fPending)
        return true;
    if (fClipCount == 0 || fTarget.bits == nullptr)
        return false;
    if (!fGatherer) {
        fGatherer = std::make_unique<StrokeGatherer>();
        fGatherer->SetUseWorker(fStrokeWorker);
    }
    // The width is scaled here because the queue holds lines in buffer pixels: a pen of 2 at scale
    // 1.5 strokes 3 pixels wide.
    fLines = fGatherer->Begin(
        fTarget.width, fTarget.height, fClipBounds, fPenSize * fScale, fAntialiasing);
    fLineCount = 0;
    fQueueLength = fGatherer->QueueLength();
    // A scaled window's lines come this way, one by one, to be scaled;
    // a bitmap's (always at scale 1) go straight into the queue.
    fLineLimit = fScale == 1 ? fQueueLength : 0;
    fPending = true;
    return true;
}

bool Painter::StrokeChain(BStrokeChain& chain, const pattern& p, BPoint* last)
{
    // The patterns are compared as two 64-bit words; copying them out avoids any demand on their
    // alignment.
    uint64 a, b;
    std::memcpy(&a, p.data, 8);
    std::memcpy(&b, fPendingPattern.data, 8);
    if (a != b)
        _ChangePattern(p);
    // Comes after the pattern check, since a change of pattern ends the batch that this call has
    // to find or open.
    if (fScale != 1 || !_BeginStrokes())
        return _StrokeChainSlowly(chain, p, last);
    // The lines queued before go into the mask first: the chain's threads
    // then have it to themselves.
    if (fLineCount > 0) {
        fLines = fGatherer->QueueFull(fLines, fLineCount);
        fLineCount = 0;
    }
    // The batch stays open: the chain is in the mask now and reaches the buffer with the next
    // flush, together with lines drawn after it.
    return fGatherer->StrokeChain(chain, fOrigin, last);
}

bool Painter::_StrokeChainSlowly(BStrokeChain& chain, const pattern& p, BPoint* last)
{
    // A scaled window's lines are scaled one by one on the way; nothing to
    // draw on needs the points all the same, for the pen's last place.
    const int32 length = BStrokeChain::kBlockLength;
    // Room for one point more than a block has strokes, as points[0] is where the first one
    // starts. The owner also frees the array if KillPoint leaves by an exception.
    std::unique_ptr<BPoint[]> points(new (std::nothrow) BPoint[size_t(length) + 1]);
    if (points == nullptr)
        return false;
    bool any = false;
    for (int32 block = 0;; block++) {
        KillPoint();
        const int32 count = std::min(chain.BlockPoints(block, points.get()), length);
        if (count <= 0)
            break;
        for (int32 i = 1; i <= count; i++)
            StrokeLine(points[size_t(i) - 1], points[size_t(i)], p);
        *last = points[size_t(count)];
        any = true;
        // A short block is the last one. A chain that ends exactly at a full block needs one more
        // round, which finds a count of 0.
        if (count < length)
            break;
    }
    return any;
}

void Painter::_StrokeLine(BPoint from, BPoint to, const pattern& p)
{
    uint64 a, b;
    std::memcpy(&a, p.data, 8);
    std::memcpy(&b, fPendingPattern.data, 8);
    if (a != b)
        _ChangePattern(p);
    if (!_BeginStrokes())
        return;
    // The full queue goes to the gatherer, which returns the one to fill next; fLines must not be
    // used with its old value after this.
    if (fLineCount == fQueueLength) {
        fLines = fGatherer->QueueFull(fLines, fLineCount);
        fLineCount = 0;
    }
    QueuedStroke line { from.x + fOrigin.x, from.y + fOrigin.y, to.x + fOrigin.x,
        to.y + fOrigin.y };
    // At scale 2, c is 0.5: canvas pixel 3 covers buffer pixels 6 and 7, and 3 * 2 + 0.5 = 6.5 is
    // the middle between their centres.
    if (fScale != 1) {
        // The centre of a canvas pixel goes to the centre of its pixels.
        const float s = fScale, c = (fScale - 1) / 2;
        line = QueuedStroke { line.ax * s + c, line.ay * s + c, line.bx * s + c, line.by * s + c };
    }
    fLines[fLineCount++] = line;
}

// Needs an open batch, as it uses fGatherer unchecked. Since the mask holds one coverage per
// pixel, lines that cross within a batch are mixed into the buffer once, not once per line.
void Painter::_Flush()
{
    StrokeGatherer& gatherer = *fGatherer;
    const IntRect dirty = gatherer.Finish(fLineCount);
    // The batch is closed before the early return below, so that the next stroke begins a new one
    // even if this one left no marks.
    fLineCount = 0;
    fLineLimit = 0;
    fQueueLength = 0;
    fPending = false;
    if (!dirty.IsValid())
        return;
    // Colours and mode are read now, not when the lines were queued, so they must not change while
    // lines are pending.
    Paint paint(fHigh, fLow, fPendingPattern, fMode);
    // With a solid high colour these two modes do the same to a pixel, so the choices in
    // PaintPixel can be skipped.
    const bool plainCopy = paint.solidHigh && (fMode == B_OP_COPY || fMode == B_OP_OVER);
    const uint8* colour = paint.high;
    for (const IntRect& clip : fClip) {
        IntRect area = Intersect(clip, dirty);
        if (!area.IsValid())
            continue;
        Include(fChanged, area);
        for (int32 y = area.top; y <= area.bottom; y++) {
            const uint8* m = gatherer.Row(y);
            uint8* row = PixelAt(fTarget, 0, y);
            int32 x = area.left;
            while (x <= area.right) {
                // Skip empty mask eight pixels at a time.
                if (x + 8 <= area.right + 1) {
                    // The test above keeps the eight bytes within the area: with right at 20, x =
                    // 13 reads 13 to 20, while from 14 on pixels are taken singly.
                    uint64 word;
                    std::memcpy(&word, m + x, 8);
                    if (word == 0) {
                        x += 8;
                        continue;
                    }
                }
                uint32 c = m[x];
                if (c != 0) {
                    uint8* d = row + x * 4;
                    if (plainCopy) {
                        uint8 mixed[4];
                        if (c == 255) {
                            std::memcpy(mixed, colour, 4);
                        } else {
                            // The mixing is done on a local copy and stored with one write, so the
                            // picture does not hold a half-mixed pixel.
                            const uint32 before = LoadPixel(d);
                            std::memcpy(mixed, &before, 4);
                            for (int i = 0; i < 4; i++)
                                mixed[i] = MixChannel(mixed[i], colour[i], c);
                        }
                        uint32 value;
                        std::memcpy(&value, mixed, 4);
                        StorePixel(d, value);
                    } else {
                        PaintPixel(d, x, y, c, paint);
                    }
                }
                x++;
            }
        }
    }
    // Waits until every clip rectangle is painted, as they all read the same mask. The next batch
    // would otherwise paint these strokes again.
    gatherer.Clear();
}

// #pragma mark - spans

void PaintSpan(
    const PixelBuffer& target, int32 y, int32 x0, int32 x1, uint32 coverage, const Paint& paint)
{
    if (coverage == 0)
        return;
    uint8* d = PixelAt(target, x0, y);
    // Full coverage with one colour does not depend on what is underneath, so the pixels are
    // stored without being read.
    if (coverage == 255 && paint.solidHigh
        && (paint.mode == B_OP_COPY || paint.mode == B_OP_OVER)) {
        uint32 value;
        std::memcpy(&value, paint.high, 4);
        for (int32 x = x0; x <= x1; x++, d += 4)
            StorePixel(d, value);
        return;
    }
    for (int32 x = x0; x <= x1; x++, d += 4)
        PaintPixel(d, x, y, coverage, paint);
}

void PaintSpan(const PixelBuffer& target, int32 y, int32 x0, int32 x1, const uint8* coverage,
    const Paint& paint)
{
    uint8* d = PixelAt(target, x0, y);
    for (int32 x = x0; x <= x1; x++, d += 4, coverage++) {
        if (*coverage != 0)
            PaintPixel(d, x, y, *coverage, paint);
    }
}

// #pragma mark - rectangles

void Painter::FillRect(BRect rect, const pattern& p)
{
    // Lines drawn earlier must lie under the rectangle, so they are painted first.
    Flush();
    if (!rect.IsValid())
        return;
    Internals::FillPixels(*this, Internals::PixelsOf(*this, rect), Paint(fHigh, fLow, p, fMode));
}

void Painter::StrokeRect(BRect rect, const pattern& p)
{
    Flush();
    if (!rect.IsValid())
        return;
    // The frame in canvas pixels, each side then scaled on its own so that
    // it is as thick as the pen at any scale.
    IntRect outer = Internals::CanvasPixelsOf(*this, rect);
    int32 pen = std::max(1, RoundToPixel(fPenSize));
    // The pen is centred on the frame, with the odd pixel of an even pen inside: pen 3 grows by 1
    // and reaches 1 inwards, pen 4 grows by 1 and reaches 2 inwards.
    int32 grow = (pen - 1) / 2;
    outer.left -= grow, outer.top -= grow, outer.right += grow, outer.bottom += grow;
    Paint paint(fHigh, fLow, p, fMode);
    auto fill = [&](const IntRect& canvasPixels) {
        Internals::FillPixels(*this, BufferPixels(canvasPixels), paint);
    };
    // The opposite sides would meet or overlap, leaving no hole, so the whole is filled in one go.
    if (outer.Width() <= 2 * pen || outer.Height() <= 2 * pen) {
        fill(outer);
        return;
    }
    // Top and bottom take the full width and the sides fit between them, so no canvas pixel is
    // painted twice, which would show when blending or inverting. For rows 0 to 9 and pen 2, the
    // top takes 0 and 1, the bottom 8 and 9, the sides 2 to 7.
    fill(IntRect { outer.left, outer.top, outer.right, outer.top + pen - 1 });
    fill(IntRect { outer.left, outer.bottom - pen + 1, outer.right, outer.bottom });
    fill(IntRect { outer.left, outer.top + pen, outer.left + pen - 1, outer.bottom - pen });
    fill(IntRect { outer.right - pen + 1, outer.top + pen, outer.right, outer.bottom - pen });
}

void Painter::InvertRect(BRect rect)
{
    Flush();
    if (!rect.IsValid())
        return;
    // The invert mode works from the pixel alone, so the colours passed do not matter. Inverting
    // the same pixels again restores them.
    Internals::FillPixels(
        *this, Internals::PixelsOf(*this, rect), Paint(fHigh, fLow, B_SOLID_HIGH, B_OP_INVERT));
}

// #pragma mark - ellipses and round rectangles

namespace {

// Approximate signed distance to an ellipse with radii a, b about the
// origin: exact for circles, good near the edge otherwise.
inline float EllipseDistance(float x, float y, float a, float b)
{
    // A zero radius would divide by zero below. The shape is then a line or a point, and the
    // distance to that flat box is used.
    if (a <= 0 || b <= 0)
        return std::max(std::fabs(x) - std::max(a, 0.0f), std::fabs(y) - std::max(b, 0.0f));
    float X = x / a, Y = y / b;
    float q = std::sqrt(X * X + Y * Y);
    // At the centre the gradient would be 0 / 0; the nearest edge is the smaller radius away.
    if (q < 1e-6f)
        return -std::min(a, b);
    // q is 1 on the edge, and dividing q - 1 by its slope turns it into pixels. For radii of 10
    // and the point (12, 0), q is 1.2 and the gradient 0.1, which gives 2.
    float gradient = std::sqrt(X * X / (a * a) + Y * Y / (b * b)) / q;
    return (q - 1) / gradient;
}

inline float RoundRectDistance(
    float x, float y, float halfWidth, float halfHeight, float rx, float ry)
{
    // Radii beyond half the size are cut to it, so large ones give a full ellipse.
    rx = std::min(std::max(rx, 0.0f), halfWidth);
    ry = std::min(std::max(ry, 0.0f), halfHeight);
    // qx and qy are measured from the centre of the corner's ellipse. If both are positive the
    // point lies in a corner and the curve decides; elsewhere the straight sides do.
    float qx = std::fabs(x) - (halfWidth - rx);
    float qy = std::fabs(y) - (halfHeight - ry);
    if (qx > 0 && qy > 0 && rx > 0 && ry > 0)
        return EllipseDistance(qx, qy, rx, ry);
    return std::max(std::fabs(x) - halfWidth, std::fabs(y) - halfHeight);
}

} // namespace

void Painter::FillEllipse(BRect rect, const pattern& p)
{
    Flush();
    if (!rect.IsValid())
        return;
    // The ellipse fills the pixels of the rectangle: its edge runs half a
    // pixel outside the centres of the outermost ones.
    float cx = (rect.left + rect.right) / 2 * fScale + fOffset.x;
    float cy = (rect.top + rect.bottom) / 2 * fScale + fOffset.y;
    // For a rectangle from 0 to 9 at scale 1, Width() / 2 + 0.5 is 5 about the centre 4.5, so the
    // edge runs from -0.5 to 9.5.
    float a = (rect.Width() / 2 + 0.5f) * fScale, b = (rect.Height() / 2 + 0.5f) * fScale;
    IntRect box { PixelFloor(cx - a), PixelFloor(cy - b), PixelCeil(cx + a), PixelCeil(cy + b) };
    Internals::FillCoverage(*this, box, Paint(fHigh, fLow, p, fMode), [&](int32 x, int32 y) {
        return Internals::CoverageFromDistance(*this, EllipseDistance(x - cx, y - cy, a, b));
    });
}

void Painter::StrokeEllipse(BRect rect, const pattern& p)
{
    Flush();
    if (!rect.IsValid())
        return;
    // The pen runs along the centres of the rectangle's outermost pixels.
    float cx = (rect.left + rect.right) / 2 * fScale + fOffset.x;
    float cy = (rect.top + rect.bottom) / 2 * fScale + fOffset.y;
    float a = rect.Width() / 2 * fScale, b = rect.Height() / 2 * fScale;
    float half = fPenSize * fScale / 2;
    // Half the pen lies outside the line, and one pixel more leaves room for the soft rim.
    IntRect box { PixelFloor(cx - a - half - 1), PixelFloor(cy - b - half - 1),
        PixelCeil(cx + a + half + 1), PixelCeil(cy + b + half + 1) };
    Internals::FillCoverage(*this, box, Paint(fHigh, fLow, p, fMode), [&](int32 x, int32 y) {
        // The distance to the pen's line, whichever side, less half the pen is negative within the
        // stroke. With a half of 1.5, a pixel 1 away gets -0.5 and full coverage, one 2 away gets
        // 0.5 and none when antialiased.
        float d = std::fabs(EllipseDistance(x - cx, y - cy, a, b)) - half;
        return Internals::CoverageFromDistance(*this, d);
    });
}

void Painter::FillRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
    Flush();
    if (!rect.IsValid())
        return;
    float cx = (rect.left + rect.right) / 2 * fScale + fOffset.x;
    float cy = (rect.top + rect.bottom) / 2 * fScale + fOffset.y;
    float hw = (rect.Width() / 2 + 0.5f) * fScale, hh = (rect.Height() / 2 + 0.5f) * fScale;
    // The radii grow by the same half pixel as the half sizes, which keeps the corner centres
    // where StrokeRoundRect has them, so fill and outline stay parallel.
    const float rx = (xRadius + 0.5f) * fScale, ry = (yRadius + 0.5f) * fScale;
    IntRect box { PixelFloor(cx - hw), PixelFloor(cy - hh), PixelCeil(cx + hw),
        PixelCeil(cy + hh) };
    Internals::FillCoverage(*this, box, Paint(fHigh, fLow, p, fMode), [&](int32 x, int32 y) {
        return Internals::CoverageFromDistance(
            *this, RoundRectDistance(x - cx, y - cy, hw, hh, rx, ry));
    });
}

void Painter::StrokeRoundRect(BRect rect, float xRadius, float yRadius, const pattern& p)
{
    Flush();
    if (!rect.IsValid())
        return;
    float cx = (rect.left + rect.right) / 2 * fScale + fOffset.x;
    float cy = (rect.top + rect.bottom) / 2 * fScale + fOffset.y;
    float hw = rect.Width() / 2 * fScale, hh = rect.Height() / 2 * fScale;
    const float rx = xRadius * fScale, ry = yRadius * fScale;
    float half = fPenSize * fScale / 2;
    IntRect box { PixelFloor(cx - hw - half - 1), PixelFloor(cy - hh - half - 1),
        PixelCeil(cx + hw + half + 1), PixelCeil(cy + hh + half + 1) };
    Internals::FillCoverage(*this, box, Paint(fHigh, fLow, p, fMode), [&](int32 x, int32 y) {
        // The outline is a band about the distance 0, as in StrokeEllipse, and follows corners and
        // straight sides alike.
        float d = std::fabs(RoundRectDistance(x - cx, y - cy, hw, hh, rx, ry)) - half;
        return Internals::CoverageFromDistance(*this, d);
    });
}

} // namespace platform

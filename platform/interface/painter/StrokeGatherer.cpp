#include "interface/painter/StrokeGatherer.h"

#include "interface/painter/StrokeWorker.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Stamps are made for centres on a grid of 1/16 pixel: the table of a
// 10-pixel pen (48 KB) then stays in the nearest caches, and a disc is at
// most 1/32 pixel off.
constexpr int kSubPixels = 16;
constexpr int kStampWidth = 16;
// Bytes after the mask's last row that four-pixel writes may touch.
constexpr size_t kMaskSlack = 64;

// Pens up to this size are stamped from precomputed discs: a disc of radius
// r + 0.5 must fit the 16-pixel stamp width at any sub-pixel offset.
constexpr float kLargestStampedPen = 10.9f;
// Below this the union of discs 0.75 pixels apart dents the sides of a
// stroke visibly, so thin pens are rasterised exactly.
constexpr float kSmallestStampedPen = 3.0f;

// floor() and ceil() for the small values of pixel coordinates, without the
// library call that plain SSE2 code makes of them.
inline int32 FloorInt(float v)
{
    int32 i = int32(v);
    return i - (v < float(i) ? 1 : 0);
}

inline int32 CeilInt(float v)
{
    int32 i = int32(v);
    return i + (v > float(i) ? 1 : 0);
}

inline uint8 CoverageByte(float coverage)
{
    if (coverage <= 0)
        return 0;
    if (coverage >= 1)
        return 255;
    return uint8(coverage * 255.0f + 0.5f);
}

} // namespace

struct PenStamps {
    float penSize = 0;
    int32 reachX = 0; // a stamp's first column is this many pixels left of the centre's pixel
    int32 reachY = 0;
    int32 rows = 0;
    size_t stampBytes = 0;
    // kSubPixels * kSubPixels stamps, each with a row of zeros above and
    // below its own rows, so that a stamp can be read one row early or late
    // (and a row one byte early) when two are stamped in one pass.
    std::unique_ptr<uint8[]> masks;

    // The first row's coverage of the stamp for a sub-pixel offset.
    const uint8* At(int qx, int qy) const
    {
        // One zero byte before the first stamp: a pair stamp may read the
        // byte before a stamp's zero row (see _StampPair).
        return masks.get() + 1 + size_t(qy * kSubPixels + qx) * stampBytes + kStampWidth;
    }

    void Build(float size)
    {
        penSize = size;
        const float outer = size / 2 + 0.5f;
        // Pixel x is touched when |x - (p + f)| < outer for some f in [0, 1):
        // from p - ceil(outer) + 1 to p + ceil(outer). The last column of the
        // stamp stays empty for the pens stamped.
        int32 reach = int32(std::ceil(outer));
        reachX = reachY = reach - 1;
        rows = 2 * reach;
        stampBytes = size_t(rows + 2) * kStampWidth;
        masks.reset(new uint8[1 + stampBytes * kSubPixels * kSubPixels]());
        for (int qy = 0; qy < kSubPixels; qy++) {
            for (int qx = 0; qx < kSubPixels; qx++) {
                uint8* stamp = const_cast<uint8*>(At(qx, qy));
                float cx = reachX + float(qx) / kSubPixels;
                float cy = reachY + float(qy) / kSubPixels;
                for (int y = 0; y < rows; y++) {
                    for (int x = 0; x < kStampWidth; x++) {
                        float d = std::hypot(x - cx, y - cy);
                        stamp[y * kStampWidth + x] = CoverageByte(outer - d);
                    }
                }
            }
        }
    }
};

StrokeGatherer::StrokeGatherer() = default;
StrokeGatherer::~StrokeGatherer() = default;

void StrokeGatherer::SetUseWorker(bool on)
{
    if (on == fUseWorker)
        return;
    fUseWorker = on;
    fWorker.reset();
    fQueue = fInlineQueue;
    fQueueLength = kInlineQueueLength;
    if (!on || !StrokeWorker::SecondCoreAvailable())
        return;
    auto worker = std::make_unique<StrokeWorker>(*this);
    if (QueuedStroke* block = worker->FirstBlock()) {
        fWorker = std::move(worker);
        fQueue = block;
        fQueueLength = StrokeWorker::kBlockLength;
    }
}

bool StrokeGatherer::WorkerStarted() const
{
    return fWorker != nullptr && fWorker->Started();
}

QueuedStroke* StrokeGatherer::QueueFull(QueuedStroke* queue, int count)
{
    if (fWorker != nullptr)
        fQueue = fWorker->Submit(queue, count);
    else
        RasteriseStrokes(queue, count);
    return fQueue;
}

const IntRect& StrokeGatherer::Finish(int count)
{
    _WaitForWorker();
    if (count > 0)
        RasteriseStrokes(fQueue, count);
    return fDirty;
}

void StrokeGatherer::_WaitForWorker()
{
    if (fWorker != nullptr)
        fWorker->Wait();
}

QueuedStroke* StrokeGatherer::Begin(
    int32 width, int32 height, const IntRect& clip, float penSize, bool antialias)
{
    // The worker reads the pen and the clipping, and writes the mask.
    _WaitForWorker();
    // Rows start on 16-byte boundaries for the stamps' aligned writes.
    int32 stride = (std::max(width, 0) + 15) & ~15;
    size_t size = size_t(stride) * size_t(std::max(height, 0));
    if (width != fWidth || height != fHeight || !fMask) {
        if (size > fMaskSize || !fMask) {
            fMaskMemory.reset(new uint8[size + kMaskSlack + 16]());
            uintptr_t address = reinterpret_cast<uintptr_t>(fMaskMemory.get());
            fMask = fMaskMemory.get() + ((16 - (address & 15)) & 15);
            fMaskSize = size;
        } else {
            std::memset(fMask, 0, size);
        }
        fWidth = width;
        fHeight = height;
        fStride = stride;
    }
    fClip = clip;
    fDirty = IntRect { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    fLastX = fLastY = 1e30f;

    if (penSize != fPenSize || antialias != fAntialias) {
        fPenSize = penSize;
        fAntialias = antialias;
        _BuildTable();
    }
    fStamps = nullptr;
    if (antialias && penSize >= kSmallestStampedPen && penSize <= kLargestStampedPen) {
        for (auto& entry : fStampCache) {
            if (entry && entry->penSize == penSize)
                fStamps = entry.get();
        }
        if (fStamps == nullptr) {
            auto& slot = fStampCache[fStampCacheNext];
            fStampCacheNext = (fStampCacheNext + 1) % kStampCacheSize;
            if (!slot)
                slot = std::make_unique<PenStamps>();
            slot->Build(penSize);
            fStamps = slot.get();
        }
        // Discs s apart dent a stroke's side at distance D from its middle by
        // about s * s / (8 * D); D is at least the inner radius r - 0.5.
        float spacing = std::min(0.85f, std::sqrt(0.16f * (penSize / 2 - 0.5f)));
        fStampSpacing2 = spacing * spacing;
        for (int n = 0; n <= kMostStamps; n++) {
            // A stroke gets n + 1 discs from n spacings on.
            fStampCountFrom[n] = float(n) * float(n) * fStampSpacing2;
            fStampStep[n] = n > 0 ? 1.0f / float(n) : 0.0f;
        }
    }
    return fQueue;
}

void StrokeGatherer::_BuildTable()
{
    float radius = fPenSize / 2;
    if (fAntialias) {
        fOuter = radius + 0.5f;
        fInner = std::max(0.0f, radius - 0.5f);
    } else {
        // A pixel is in when its centre is within the radius; the table
        // then holds only 0 and 255.
        fOuter = radius + 1e-3f;
        fInner = radius;
    }
    fOuter2 = fOuter * fOuter;
    fTableScale = kTableSize / fOuter2;
    for (int i = 0; i <= kTableSize; i++) {
        float d = std::sqrt((i + 0.5f) / fTableScale);
        if (fAntialias)
            fTable[i] = CoverageByte(fOuter - d);
        else
            fTable[i] = d <= radius ? 255 : 0;
    }
    fTable[kTableSize] = 0;
}

void StrokeGatherer::RasteriseStrokes(const QueuedStroke* strokes, int count)
{
    bool startDiscs[kInlineQueueLength];
    float lastX = fLastX, lastY = fLastY;
    for (int from = 0; from < count; from += kInlineQueueLength) {
        const int run = std::min(kInlineQueueLength, count - from);
        for (int i = 0; i < run; i++) {
            const QueuedStroke& q = strokes[from + i];
            startDiscs[i] = q.ax != lastX || q.ay != lastY;
            lastX = q.bx, lastY = q.by;
        }
        _RasteriseRun(strokes + from, startDiscs, run);
    }
    fLastX = lastX, fLastY = lastY;
}

void StrokeGatherer::_RasteriseRun(const QueuedStroke* strokes, const bool* startDiscs, int count)
{
    // Neighbouring strokes of a curve overlap, and one after the other,
    // each would wait for the last one's writes; strokes half a run apart
    // do not meet. The order does not matter to a maximum.
    const int half = (count + 1) / 2;
    for (int i = 0; i < half; i++) {
        _Rasterise(strokes[i], startDiscs[i]);
        if (i + half < count)
            _Rasterise(strokes[i + half], startDiscs[i + half]);
    }
}

void StrokeGatherer::Clear()
{
    _WaitForWorker();
    if (!fDirty.IsValid())
        return;
    int32 width = fDirty.right - fDirty.left + 1;
    for (int32 y = fDirty.top; y <= fDirty.bottom; y++)
        std::memset(Row(y) + fDirty.left, 0, size_t(width));
    fDirty = IntRect { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
}

static_assert(kSubPixels == 16, "a stamp's pixel is its position in sixteenths shifted by 4");

// Where the disc about (cx, cy) is stamped: the stamp for its sub-pixel
// offset and the mask position of the stamp's first pixel.
struct StrokeGatherer::Placement {
    const uint8* stamp;
    int32 ox;
    int32 oy;
};

inline StrokeGatherer::Placement StrokeGatherer::_Place(float cx, float cy) const
{
    // The nearest point of the 1/16-pixel grid, in sixteenths: its pixel
    // and the sub-pixel offset in one rounding.
    const int32 sx = FloorInt(cx * kSubPixels + 0.5f);
    const int32 sy = FloorInt(cy * kSubPixels + 0.5f);
    const PenStamps& stamps = *fStamps;
    return Placement { stamps.At(sx & (kSubPixels - 1), sy & (kSubPixels - 1)),
        (sx >> 4) - stamps.reachX, (sy >> 4) - stamps.reachY };
}

inline bool StrokeGatherer::_Inside(int32 ox, int32 oy, int32 rows) const
{
    return ox >= fClip.left && oy >= fClip.top && ox + kStampWidth - 1 <= fClip.right
        && oy + rows - 1 <= fClip.bottom;
}

void StrokeGatherer::_Stamp(const Placement& at)
{
    const uint8* stamp = at.stamp;
    const int32 ox = at.ox, oy = at.oy;
    const int32 rows = fStamps->rows;
    if (!_Inside(ox, oy, rows)) {
        _StampClipped(stamp, ox, oy, rows);
        return;
    }
    const ptrdiff_t stride = fStride;
    uint8* m = fMask + ptrdiff_t(oy) * stride + ox;
    for (int32 y = 0; y < rows; y++, m += stride, stamp += kStampWidth) {
#if defined(__SSE2__)
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m), _mm_max_epu8(s, d));
#else
        for (int x = 0; x < kStampWidth; x++)
            m[x] = std::max(m[x], stamp[x]);
#endif
    }
    _Touch(ox, oy, ox + kStampWidth - 1, oy + rows - 1);
}

// Two discs less than a pixel apart, in one pass over their rows: each mask
// row is read and written once, not twice in quick succession (the second
// read would wait for the first write to reach the cache).
inline void StrokeGatherer::_StampPair(const Placement& a, const Placement& b)
{
    const int32 rows = fStamps->rows;
    const int32 ox = std::min(a.ox, b.ox), oy = std::min(a.oy, b.oy);
    const int32 shiftA = a.ox - ox, shiftB = b.ox - ox;
    const int32 downA = a.oy - oy, downB = b.oy - oy;
    const int32 height = rows + std::max(downA, downB);
    if ((shiftA | shiftB | downA | downB) > 1 || !_Inside(ox, oy, height)) {
        _Stamp(a);
        _Stamp(b);
        return;
    }
    // A stamp one pixel further right is read one byte early: its last
    // column is empty and the byte before its first is the row above's
    // last (or the zero row's). One row further down, it is read a row
    // early: the zero row above it.
    const uint8* sa = a.stamp - shiftA - downA * kStampWidth;
    const uint8* sb = b.stamp - shiftB - downB * kStampWidth;
    const ptrdiff_t stride = fStride;
    uint8* m = fMask + ptrdiff_t(oy) * stride + ox;
    for (int32 y = 0; y < height; y++, m += stride, sa += kStampWidth, sb += kStampWidth) {
#if defined(__SSE2__)
        __m128i s = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sa)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sb)));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m), _mm_max_epu8(s, d));
#else
        for (int x = 0; x < kStampWidth; x++)
            m[x] = std::max({ m[x], sa[x], sb[x] });
#endif
    }
    _Touch(ox, oy, ox + kStampWidth - 1, oy + height - 1);
}

void StrokeGatherer::_StampStroke(
    float ax, float ay, float bx, float by, float length2, bool startDisc)
{
    if (startDisc)
        _Stamp(_Place(ax, ay));
    if (length2 <= fStampSpacing2) {
        _Stamp(_Place(bx, by));
        return;
    }
    const float dx = bx - ax, dy = by - ay;
    if (length2 < fStampCountFrom[2]) {
        // Two discs, in the middle and at the end: the usual step of a
        // thick curve.
        _StampPair(_Place(ax + dx * 0.5f, ay + dy * 0.5f), _Place(bx, by));
        return;
    }
    // n discs for a stroke of length L: n = floor(L / spacing) + 1, counted
    // from the pen's squared multiples of the spacing. A square root and two
    // divisions here would hold up the stamps' addresses by some 40 cycles.
    int n = 2;
    while (n < kMostStamps && length2 >= fStampCountFrom[n])
        n++;
    const float step = fStampStep[n];
    // Discs 1 to n - 1 along the stroke and n at its end, two at a time.
    auto place = [&](int i) {
        return i == n ? _Place(bx, by)
                      : _Place(ax + dx * (step * float(i)), ay + dy * (step * float(i)));
    };
    int i = 1;
    for (; i < n; i += 2)
        _StampPair(place(i), place(i + 1));
    if (i == n)
        _Stamp(place(n));
}

void StrokeGatherer::_StampClipped(const uint8* stamp, int32 ox, int32 oy, int32 rows)
{
    int32 left = std::max(ox, fClip.left);
    int32 right = std::min(ox + kStampWidth - 1, fClip.right);
    int32 top = std::max(oy, fClip.top);
    int32 bottom = std::min(oy + rows - 1, fClip.bottom);
    if (left > right || top > bottom)
        return;
    for (int32 y = top; y <= bottom; y++) {
        uint8* m = Row(y);
        const uint8* s = stamp + (y - oy) * kStampWidth - ox;
        for (int32 x = left; x <= right; x++)
            m[x] = std::max(m[x], s[x]);
    }
    _Touch(left, top, right, bottom);
}

void StrokeGatherer::_Bresenham(float ax, float ay, float bx, float by)
{
    int32 x0 = int32(std::floor(ax + 0.5f)), y0 = int32(std::floor(ay + 0.5f));
    int32 x1 = int32(std::floor(bx + 0.5f)), y1 = int32(std::floor(by + 0.5f));
    int32 dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int32 dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int32 error = dx + dy;
    for (;;) {
        if (x0 >= fClip.left && x0 <= fClip.right && y0 >= fClip.top && y0 <= fClip.bottom) {
            Row(y0)[x0] = 255;
            _Touch(x0, y0, x0, y0);
        }
        if (x0 == x1 && y0 == y1)
            break;
        int32 e2 = 2 * error;
        if (e2 >= dy)
            error += dy, x0 += sx;
        if (e2 <= dx)
            error += dx, y0 += sy;
    }
}

#if defined(__SSE2__)
namespace {

// Coverage of a fixed block of kRows x (4 * kVectors) mask pixels from (left,
// top), maxed into the mask. Pixels outside the stroke's box get coverage 0
// and keep their value, so the block may overhang the box: fixed loops keep
// the branch predictor out of the hot path.
template<int kRows, int kVectors>
inline void CapsuleBlock(uint8* mask, int32 stride, int32 left, int32 top, float ax, float ay,
    float dx, float dy, float inverseLength2, float outer)
{
    const __m128 vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
    const __m128 vinverse = _mm_set1_ps(inverseLength2);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 outer255 = _mm_set1_ps(outer * 255.0f + 0.5f);
    const __m128 v255 = _mm_set1_ps(255.0f);
    const __m128 tiny = _mm_set1_ps(1e-12f);
    const __m128 firstX = _mm_add_ps(_mm_set1_ps(float(left) - ax), _mm_set_ps(3, 2, 1, 0));
    uint8* row = mask + ptrdiff_t(top) * stride + left;
    const float firstY = float(top) - ay;
#pragma GCC unroll 8
    for (int r = 0; r < kRows; r++, row += stride) {
        const __m128 vpy = _mm_set1_ps(firstY + float(r));
        const __m128 pyDy = _mm_mul_ps(vpy, vdy);
        for (int v = 0; v < kVectors; v++) {
            __m128 vpx = _mm_add_ps(firstX, _mm_set1_ps(float(4 * v)));
            __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vpx, vdx), pyDy), vinverse);
            t = _mm_min_ps(_mm_max_ps(t, zero), one);
            __m128 qx = _mm_sub_ps(vpx, _mm_mul_ps(t, vdx));
            __m128 qy = _mm_sub_ps(vpy, _mm_mul_ps(t, vdy));
            // d = d2 / sqrt(d2) from the quick reciprocal square root: off
            // by a thousandth of d at most, a third of a coverage level for
            // thin pens. The tiny term keeps d2 = 0 from becoming 0 * inf.
            __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)), tiny);
            __m128 d255 = _mm_mul_ps(_mm_mul_ps(d2, _mm_rsqrt_ps(d2)), v255);
            __m128 c = _mm_sub_ps(outer255, d255);
            c = _mm_min_ps(_mm_max_ps(c, zero), v255);
            __m128i bytes = _mm_cvttps_epi32(c);
            bytes = _mm_packs_epi32(bytes, bytes);
            bytes = _mm_packus_epi16(bytes, bytes);
            int32 old;
            std::memcpy(&old, row + 4 * v, 4);
            int32 result = _mm_cvtsi128_si32(_mm_max_epu8(bytes, _mm_cvtsi32_si128(old)));
            std::memcpy(row + 4 * v, &result, 4);
        }
    }
}

} // namespace
#endif

#if defined(__SSE2__)
// A thin pen's short stroke, whose box of pixels fits four by four inside
// the clipping: every pixel of the box, with none of the general
// rasteriser's set-up. False for any other stroke.
bool StrokeGatherer::_SmallCapsule(float ax, float ay, float bx, float by)
{
    const float outer = fOuter;
    const int32 left = CeilInt(std::min(ax, bx) - outer);
    const int32 right = FloorInt(std::max(ax, bx) + outer);
    const int32 top = CeilInt(std::min(ay, by) - outer);
    const int32 bottom = FloorInt(std::max(ay, by) + outer);
    if ((left < fClip.left) | (top < fClip.top) | (right > fClip.right) | (bottom > fClip.bottom)
        | (right - left > 3) | (bottom - top > 3) | (top > fHeight - 4))
        return false;
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float inverseLength2 = length2 > 0 ? 1.0f / length2 : 0.0f;
    const int32 height = bottom - top + 1;
    if (height <= 2)
        CapsuleBlock<2, 1>(fMask, fStride, left, top, ax, ay, dx, dy, inverseLength2, outer);
    else if (height == 3)
        CapsuleBlock<3, 1>(fMask, fStride, left, top, ax, ay, dx, dy, inverseLength2, outer);
    else
        CapsuleBlock<4, 1>(fMask, fStride, left, top, ax, ay, dx, dy, inverseLength2, outer);
    _Touch(left, top, right, bottom);
    return true;
}
#endif

// The exact rasteriser: per row, the pixels between the outer and the inner
// outline of the capsule are computed from their distance to the segment,
// those inside the inner outline are set to full coverage.
void StrokeGatherer::_Capsule(float ax, float ay, float bx, float by)
{
    const float outer = fOuter;
    const int32 unclippedLeft = CeilInt(std::min(ax, bx) - outer);
    const int32 unclippedRight = FloorInt(std::max(ax, bx) + outer);
    const int32 unclippedTop = CeilInt(std::min(ay, by) - outer);
    const int32 unclippedBottom = FloorInt(std::max(ay, by) + outer);
    int32 left = std::max(fClip.left, unclippedLeft);
    int32 right = std::min(fClip.right, unclippedRight);
    int32 top = std::max(fClip.top, unclippedTop);
    int32 bottom = std::min(fClip.bottom, unclippedBottom);
    if (left > right || top > bottom)
        return;

    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float inverseLength2 = length2 > 0 ? 1.0f / length2 : 0.0f;
    const float outer2 = fOuter2;
    const float scale = fTableScale;
    const uint8* table = fTable;

    auto coverageAt = [&](float px, float py) -> uint8 {
        // Branch-free: the pixels of a stroke's edge are a coin toss for
        // the branch predictor.
        float t = std::min(std::max((px * dx + py * dy) * inverseLength2, 0.0f), 1.0f);
        float qx = px - t * dx, qy = py - t * dy;
        float d2 = std::min(qx * qx + qy * qy, outer2);
        return table[int32(d2 * scale)];
    };

    // The x range of row y where the distance to the segment is below rho,
    // or false when there is none.
    auto chord = [&](float rho, float py, float* from, float* to) -> bool {
        float lo = 1e30f, hi = -1e30f;
        float rho2 = rho * rho;
        float h = rho2 - py * py;
        if (h >= 0) {
            float s = std::sqrt(h);
            lo = std::min(lo, -s), hi = std::max(hi, s);
        }
        float pyb = py - dy;
        h = rho2 - pyb * pyb;
        if (h >= 0) {
            float s = std::sqrt(h);
            lo = std::min(lo, dx - s), hi = std::max(hi, dx + s);
        }
        if (length2 > 0) {
            const float length = std::sqrt(length2);
            // The band beside the segment: |cross| <= rho * length and the
            // projection within the segment.
            float bandLo = -1e30f, bandHi = 1e30f;
            if (dy != 0) {
                float a = (py * dx - rho * length) / dy, b = (py * dx + rho * length) / dy;
                bandLo = std::max(bandLo, std::min(a, b));
                bandHi = std::min(bandHi, std::max(a, b));
            } else if (std::fabs(py) > rho) {
                bandHi = bandLo - 1;
            }
            if (dx != 0) {
                float a = (-py * dy) / dx, b = (length2 - py * dy) / dx;
                bandLo = std::max(bandLo, std::min(a, b));
                bandHi = std::min(bandHi, std::max(a, b));
            } else if (py * dy < 0 || py * dy > length2) {
                bandHi = bandLo - 1;
            }
            if (bandLo <= bandHi)
                lo = std::min(lo, bandLo), hi = std::max(hi, bandHi);
        }
        if (lo > hi)
            return false;
        *from = lo, *to = hi;
        return true;
    };

#if defined(__SSE2__)
    if (fAntialias && left == unclippedLeft && top == unclippedTop && right == unclippedRight
        && bottom == unclippedBottom) {
        // Boxes of up to four by four pixels inside the clipping took
        // _SmallCapsule's path before.
        int32 width = right - left + 1, height = bottom - top + 1;
        if (width <= 8 && height <= 6 && top + 6 <= fHeight) {
            CapsuleBlock<6, 2>(fMask, fStride, left, top, ax, ay, dx, dy, inverseLength2, outer);
            _Touch(left, top, right, bottom);
            return;
        }
    }
    if (fAntialias && right - left < 8) {
        // Thin pens and short strokes, the curve's usual case: every pixel of
        // the box, four at a time. Writing max(mask, 0) past the box's right
        // edge leaves those bytes as they were; the mask has slack at its end.
        const __m128 vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
        const __m128 vinverse = _mm_set1_ps(inverseLength2);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 outer255 = _mm_set1_ps(outer * 255.0f + 0.5f);
        const __m128 v255 = _mm_set1_ps(255.0f);
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
        const float firstX = float(left) - ax;
        const int32 count = right - left + 1;
        for (int32 y = top; y <= bottom; y++) {
            uint8* m = Row(y) + left;
            const __m128 vpy = _mm_set1_ps(float(y) - ay);
            const __m128 pyDy = _mm_mul_ps(vpy, vdy);
            for (int32 i = 0; i < count; i += 4) {
                __m128 vpx = _mm_add_ps(_mm_set1_ps(firstX + float(i)), lanes);
                __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vpx, vdx), pyDy), vinverse);
                t = _mm_min_ps(_mm_max_ps(t, zero), one);
                __m128 qx = _mm_sub_ps(vpx, _mm_mul_ps(t, vdx));
                __m128 qy = _mm_sub_ps(vpy, _mm_mul_ps(t, vdy));
                __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)));
                __m128 c = _mm_sub_ps(outer255, _mm_mul_ps(d, v255));
                c = _mm_min_ps(_mm_max_ps(c, zero), v255);
                __m128i bytes = _mm_cvttps_epi32(c);
                bytes = _mm_packs_epi32(bytes, bytes);
                bytes = _mm_packus_epi16(bytes, bytes);
                int32 old;
                std::memcpy(&old, m + i, 4);
                bytes = _mm_max_epu8(bytes, _mm_cvtsi32_si128(old));
                int32 result = _mm_cvtsi128_si32(bytes);
                if (count - i < 4) {
                    // Keep the bytes beyond the box exactly as they were.
                    uint32 keep = ~0u << (8 * (count - i));
                    result = int32((uint32(result) & ~keep) | (uint32(old) & keep));
                }
                std::memcpy(m + i, &result, 4);
            }
        }
        _Touch(left, top, right, bottom);
        return;
    }
#endif
    if (right - left <= 5) {
        // Thin pens and short strokes: every pixel of the box.
        for (int32 y = top; y <= bottom; y++) {
            uint8* m = Row(y);
            float py = float(y) - ay;
            for (int32 x = left; x <= right; x++) {
                m[x] = std::max(m[x], coverageAt(float(x) - ax, py));
            }
        }
        _Touch(left, top, right, bottom);
        return;
    }

    int32 touchedLeft = INT32_MAX, touchedRight = INT32_MIN;
    for (int32 y = top; y <= bottom; y++) {
        uint8* m = Row(y);
        float py = float(y) - ay;
        int32 i0 = 1, i1 = 0; // the run of full coverage, empty at first
        float from, to;
        if (!chord(outer, py, &from, &to))
            continue;
        int32 x0 = std::max(left, CeilInt(from + ax));
        int32 x1 = std::min(right, FloorInt(to + ax));
        if (fInner > 0.5f && chord(fInner - 1e-3f, py, &from, &to)) {
            i0 = std::max(x0, CeilInt(from + ax));
            i1 = std::min(x1, FloorInt(to + ax));
        }
        if (x0 > x1)
            continue;
        if (i0 <= i1) {
            for (int32 x = x0; x < i0; x++) {
                m[x] = std::max(m[x], coverageAt(float(x) - ax, py));
            }
            std::memset(m + i0, 255, size_t(i1) - size_t(i0) + 1);
            for (int32 x = i1 + 1; x <= x1; x++) {
                m[x] = std::max(m[x], coverageAt(float(x) - ax, py));
            }
        } else {
            for (int32 x = x0; x <= x1; x++) {
                m[x] = std::max(m[x], coverageAt(float(x) - ax, py));
            }
        }
        touchedLeft = std::min(touchedLeft, x0);
        touchedRight = std::max(touchedRight, x1);
    }
    if (touchedLeft <= touchedRight)
        _Touch(touchedLeft, top, touchedRight, bottom);
}

} // namespace platform

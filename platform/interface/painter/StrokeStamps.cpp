// The short strokes of thick antialiased pens, as rows of precomputed discs.
#include "interface/painter/StrokeGatherer.h"

#include "interface/painter/StrokeRaster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Pens up to this size are stamped from precomputed discs: a disc of radius
// r + 0.5 must fit the 16-pixel stamp width at any sub-pixel offset.
constexpr float kLargestStampedPen = 10.9f;
// Below this the union of discs 0.75 pixels apart dents the sides of a
// stroke visibly, so thin pens are rasterised exactly.
constexpr float kSmallestStampedPen = 3.0f;

} // namespace

void PenStamps::Build(float size)
{
    penSize = size;
    const float outer = size / 2 + 0.5f;
    // Pixel x is touched when |x - (p + f)| < outer for some f in [0, 1):
    // from p - ceil(outer) + 1 to p + ceil(outer). The last column of the
    // stamp stays empty for the pens stamped.
    int32 reach = int32(std::ceil(outer));
    reachX = reachY = reach - 1;
    rows = 2 * reach;
    freeColumns = kStampWidth - rows;
    stampBytes = size_t(rows + 2 * kZeroRows) * kStampWidth;
    masks.reset(new uint8[kStampWidth + stampBytes * kSubPixels * kSubPixels]());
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

void StrokeGatherer::_ChooseStamps(float penSize, bool antialias)
{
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

int StrokeGatherer::_PlaceStroke(
    float ax, float ay, float bx, float by, float length2, bool startDisc, Placement* discs) const
{
    int count = 0;
    if (startDisc)
        discs[count++] = _Place(ax, ay);
    if (length2 <= fStampSpacing2) {
        discs[count++] = _Place(bx, by);
        return count;
    }
    const float dx = bx - ax, dy = by - ay;
    if (length2 < fStampCountFrom[2]) {
        // Two discs, in the middle and at the end: the usual step of a
        // thick curve.
        discs[count++] = _Place(ax + dx * 0.5f, ay + dy * 0.5f);
        discs[count++] = _Place(bx, by);
        return count;
    }
    // n discs for a stroke of length L: n = floor(L / spacing) + 1, counted
    // from the pen's squared multiples of the spacing. A square root and two
    // divisions here would hold up the stamps' addresses by some 40 cycles.
    int n = 2;
    while (n < kMostStamps && length2 >= fStampCountFrom[n])
        n++;
    const float step = fStampStep[n];
    // Discs 1 to n - 1 along the stroke and n at its end.
    for (int i = 1; i < n; i++)
        discs[count++] = _Place(ax + dx * (step * float(i)), ay + dy * (step * float(i)));
    discs[count++] = _Place(bx, by);
    return count;
}

void StrokeGatherer::_StampStroke(
    float ax, float ay, float bx, float by, float length2, bool startDisc)
{
    Placement discs[kMostStamps + 1];
    _StampDiscs(discs, _PlaceStroke(ax, ay, bx, by, length2, startDisc, discs));
}

// Four discs close together in one pass over their rows: each mask row is
// read and written once for all four.
inline bool StrokeGatherer::_StampFour(const Placement* discs)
{
    const PenStamps& stamps = *fStamps;
    int32 ox = discs[0].ox, oy = discs[0].oy, right = ox, bottom = oy;
    for (int k = 1; k < 4; k++) {
        ox = std::min(ox, discs[k].ox);
        oy = std::min(oy, discs[k].oy);
        right = std::max(right, discs[k].ox);
        bottom = std::max(bottom, discs[k].oy);
    }
    const int32 height = stamps.rows + bottom - oy;
    if (right - ox > stamps.freeColumns || bottom - oy > PenStamps::kZeroRows
        || !_Inside(ox, oy, height))
        return false;
    // A stamp k pixels further right is read k bytes early: the last
    // columns of its rows are empty, and so are the rows above and below.
    const uint8* s[4];
    for (int k = 0; k < 4; k++)
        s[k] = discs[k].stamp - (discs[k].ox - ox) - (discs[k].oy - oy) * kStampWidth;
    const ptrdiff_t stride = fStride;
    uint8* m = fMask + ptrdiff_t(oy) * stride + ox;
    for (int32 y = 0; y < height; y++, m += stride) {
        const ptrdiff_t at = ptrdiff_t(y) * kStampWidth;
#if defined(__SSE2__)
        __m128i a = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s[0] + at)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s[1] + at)));
        __m128i b = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s[2] + at)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s[3] + at)));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m), _mm_max_epu8(_mm_max_epu8(a, b), d));
#else
        for (int x = 0; x < kStampWidth; x++)
            m[x] = std::max({ m[x], s[0][at + x], s[1][at + x], s[2][at + x], s[3][at + x] });
#endif
    }
    _Touch(ox, oy, ox + kStampWidth - 1, oy + height - 1);
    return true;
}

void StrokeGatherer::_StampDiscs(const Placement* discs, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        if (!_StampFour(discs + i)) {
            _StampPair(discs[i], discs[i + 1]);
            _StampPair(discs[i + 2], discs[i + 3]);
        }
    }
    if (i + 2 <= count) {
        _StampPair(discs[i], discs[i + 1]);
        i += 2;
    }
    if (i < count)
        _Stamp(discs[i]);
}

void StrokeGatherer::_StampRun(const QueuedStroke* strokes, const bool* startDiscs, int count)
{
    // The discs of the run's first half and of its second half, each in the
    // strokes' order: neighbouring discs go into the mask together, and the
    // two halves' groups take turns (see _RasteriseRun). Other strokes go
    // into the mask at once.
    constexpr int kHalf = (kInlineQueueLength + 1) / 2;
    Placement discs[2][kHalf * (kMostStamps + 1)];
    int counts[2] = { 0, 0 };
    const int half = (count + 1) / 2;
    for (int i = 0; i < count; i++) {
        const QueuedStroke& q = strokes[i];
        const float ax = q.ax, ay = q.ay, bx = q.bx, by = q.by;
        const float dx = bx - ax, dy = by - ay;
        const float length2 = dx * dx + dy * dy;
        if (std::fabs(ax) < 1e6f && std::fabs(ay) < 1e6f && std::fabs(bx) < 1e6f
            && std::fabs(by) < 1e6f && length2 <= kLongestStampedStroke2) {
            const int h = i < half ? 0 : 1;
            counts[h] += _PlaceStroke(ax, ay, bx, by, length2, startDiscs[i], discs[h] + counts[h]);
        } else {
            _Rasterise(q, startDiscs[i]);
        }
    }
    const int most = std::max(counts[0], counts[1]);
    for (int from = 0; from < most; from += 4) {
        for (int h = 0; h < 2; h++) {
            if (from < counts[h])
                _StampDiscs(discs[h] + from, std::min(4, counts[h] - from));
        }
    }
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
} // namespace platform

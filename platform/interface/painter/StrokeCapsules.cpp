// The strokes that are not stamped: capsules (a segment's points within the
// pen's radius), by their pixels' distance to the segment.
#include "interface/painter/StrokeGatherer.h"

#include "interface/painter/StrokeRaster.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// The pixels a stroke may cover: those whose centres lie within outer of
// the box of its ends.
inline IntRect CapsuleBox(float ax, float ay, float bx, float by, float outer)
{
    return IntRect { CeilInt(std::min(ax, bx) - outer), CeilInt(std::min(ay, by) - outer),
        FloorInt(std::max(ax, bx) + outer), FloorInt(std::max(ay, by) + outer) };
}

// 1 / |b - a|^2, or 0 for a stroke of no length (whose every point is a).
inline float InverseLength2(float length2)
{
    return length2 > 0 ? 1.0f / length2 : 0.0f;
}

} // namespace

#if defined(__SSE2__)
namespace {

// The coverage of four pixels of a row at once. Each caller computes the
// pixels' offsets from the stroke's start its own way and keeps to it: a sum
// taken in another order rounds differently, and the pixels would change.
struct CapsuleLanes {
    CapsuleLanes(float dx, float dy, float inverseLength2, float outer)
        : dx(_mm_set1_ps(dx))
        , dy(_mm_set1_ps(dy))
        , inverseLength2(_mm_set1_ps(inverseLength2))
        , outer255(_mm_set1_ps(outer * 255.0f + 0.5f))
    {
    }

    // The four coverage bytes in the low 32 bits, for pixels at px (and py,
    // whose product with dy is pyDy) from the stroke's start. With a quick
    // root, d = d2 / sqrt(d2) from the reciprocal square root estimate: off
    // by a thousandth of d at most, a third of a coverage level for thin
    // pens, and the blocks of the smallest strokes need it to be fast; the
    // tiny term keeps d2 = 0 from becoming 0 * inf.
    template<bool kQuickRoot>
    __m128i Coverage(__m128 px, __m128 py, __m128 pyDy) const
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 v255 = _mm_set1_ps(255.0f);
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, dx), pyDy), inverseLength2);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        __m128 qx = _mm_sub_ps(px, _mm_mul_ps(t, dx));
        __m128 qy = _mm_sub_ps(py, _mm_mul_ps(t, dy));
        __m128 d255;
        if constexpr (kQuickRoot) {
            const __m128 tiny = _mm_set1_ps(1e-12f);
            __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)), tiny);
            d255 = _mm_mul_ps(_mm_mul_ps(d2, _mm_rsqrt_ps(d2)), v255);
        } else {
            __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)));
            d255 = _mm_mul_ps(d, v255);
        }
        __m128 c = _mm_sub_ps(outer255, d255);
        c = _mm_min_ps(_mm_max_ps(c, zero), v255);
        __m128i bytes = _mm_cvttps_epi32(c);
        bytes = _mm_packs_epi32(bytes, bytes);
        return _mm_packus_epi16(bytes, bytes);
    }

    const __m128 dx, dy, inverseLength2, outer255;
};

// Four mask bytes at m become the maximum of theirs and the coverage; only
// the first count of them where count is below 4.
inline void MaxInto(uint8* m, __m128i coverage, int32 count = 4)
{
    int32 old;
    std::memcpy(&old, m, 4);
    int32 result = _mm_cvtsi128_si32(_mm_max_epu8(coverage, _mm_cvtsi32_si128(old)));
    if (count < 4) {
        // Keep the bytes beyond the box exactly as they were.
        uint32 keep = ~0u << (8 * count);
        result = int32((uint32(result) & ~keep) | (uint32(old) & keep));
    }
    std::memcpy(m, &result, 4);
}

// Coverage of a fixed block of kRows x (4 * kVectors) mask pixels from (left,
// top), maxed into the mask. Pixels outside the stroke's box get coverage 0
// and keep their value, so the block may overhang the box: fixed loops keep
// the branch predictor out of the hot path.
template<int kRows, int kVectors>
inline void CapsuleBlock(
    uint8* mask, int32 stride, int32 left, int32 top, float ax, float ay, const CapsuleLanes& lanes)
{
    const __m128 firstX = _mm_add_ps(_mm_set1_ps(float(left) - ax), _mm_set_ps(3, 2, 1, 0));
    uint8* row = mask + ptrdiff_t(top) * stride + left;
    const float firstY = float(top) - ay;
#pragma GCC unroll 8
    for (int r = 0; r < kRows; r++, row += stride) {
        const __m128 vpy = _mm_set1_ps(firstY + float(r));
        const __m128 pyDy = _mm_mul_ps(vpy, lanes.dy);
        for (int v = 0; v < kVectors; v++) {
            __m128 vpx = _mm_add_ps(firstX, _mm_set1_ps(float(4 * v)));
            MaxInto(row + 4 * v, lanes.Coverage<true>(vpx, vpy, pyDy));
        }
    }
}

} // namespace

// A thin pen's short stroke, whose box of pixels fits four by four inside
// the clipping: every pixel of the box, with none of the general
// rasteriser's set-up. False for any other stroke.
bool StrokeGatherer::_SmallCapsule(float ax, float ay, float bx, float by)
{
    const float outer = fOuter;
    const IntRect box = CapsuleBox(ax, ay, bx, by, outer);
    const int32 left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    if ((left < fClip.left) | (top < fClip.top) | (right > fClip.right) | (bottom > fClip.bottom)
        | (right - left > 3) | (bottom - top > 3) | (top > fHeight - 4))
        return false;
    const float dx = bx - ax, dy = by - ay;
    const CapsuleLanes lanes(dx, dy, InverseLength2(dx * dx + dy * dy), outer);
    const int32 height = bottom - top + 1;
    if (height <= 2)
        CapsuleBlock<2, 1>(fMask, fStride, left, top, ax, ay, lanes);
    else if (height == 3)
        CapsuleBlock<3, 1>(fMask, fStride, left, top, ax, ay, lanes);
    else
        CapsuleBlock<4, 1>(fMask, fStride, left, top, ax, ay, lanes);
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
    // CapsuleBox's sums spelt out: through the helper the compiler lays out
    // the chord loops below less well (a fifth of a percent more work).
    const int32 unclippedLeft = CeilInt(std::min(ax, bx) - outer);
    const int32 unclippedRight = FloorInt(std::max(ax, bx) + outer);
    const int32 unclippedTop = CeilInt(std::min(ay, by) - outer);
    const int32 unclippedBottom = FloorInt(std::max(ay, by) + outer);
    const IntRect unclipped { unclippedLeft, unclippedTop, unclippedRight, unclippedBottom };
    int32 left = std::max(fClip.left, unclipped.left);
    int32 right = std::min(fClip.right, unclipped.right);
    int32 top = std::max(fClip.top, unclipped.top);
    int32 bottom = std::min(fClip.bottom, unclipped.bottom);
    if (left > right || top > bottom)
        return;

    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float inverseLength2 = InverseLength2(length2);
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
    if (fAntialias && left == unclipped.left && top == unclipped.top && right == unclipped.right
        && bottom == unclipped.bottom) {
        // Boxes of up to four by four pixels inside the clipping took
        // _SmallCapsule's path before.
        int32 width = right - left + 1, height = bottom - top + 1;
        if (width <= 8 && height <= 6 && top + 6 <= fHeight) {
            CapsuleBlock<6, 2>(
                fMask, fStride, left, top, ax, ay, CapsuleLanes(dx, dy, inverseLength2, outer));
            _Touch(left, top, right, bottom);
            return;
        }
    }
    if (fAntialias && right - left < 8) {
        // Thin pens and short strokes, the curve's usual case: every pixel of
        // the box, four at a time. Writing max(mask, 0) past the box's right
        // edge leaves those bytes as they were; the mask has slack at its end.
        const CapsuleLanes lanes(dx, dy, inverseLength2, outer);
        const __m128 lanesX = _mm_set_ps(3, 2, 1, 0);
        const float firstX = float(left) - ax;
        const int32 count = right - left + 1;
        for (int32 y = top; y <= bottom; y++) {
            uint8* m = Row(y) + left;
            const __m128 vpy = _mm_set1_ps(float(y) - ay);
            const __m128 pyDy = _mm_mul_ps(vpy, lanes.dy);
            for (int32 i = 0; i < count; i += 4) {
                __m128 vpx = _mm_add_ps(_mm_set1_ps(firstX + float(i)), lanesX);
                MaxInto(m + i, lanes.Coverage<false>(vpx, vpy, pyDy), std::min(count - i, 4));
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

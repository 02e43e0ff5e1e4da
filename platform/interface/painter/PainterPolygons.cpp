// Triangles and polygons: filled through their signed distance, so that
// antialiased edges are soft and crisp ones include the pixels the outline
// passes through, as the platform's filled shapes do.
#include "interface/painter/Painter.h"

#include "interface/painter/Compositing.h"

#include <cmath>
#include <vector>

namespace platform {

namespace {

// Distance from (x, y) to the polygon's outline, negative inside (even-odd).
float PolygonDistance(const BPoint* points, int32 count, float x, float y)
{
    // Holds the squared distance, so the square root is taken once, after the loop.
    float best = 1e30f;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is measured even though the
    // caller doesn't repeat the first point.
    for (int32 i = 0, j = count - 1; i < count; j = i++) {
        const BPoint& a = points[j];
        const BPoint& b = points[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        float px = x - a.x, py = y - a.y;
        float length2 = ex * ex + ey * ey;
        // Repeated points make an edge of length zero; t = 0 then measures to the point itself
        // instead of dividing by zero.
        float t = length2 > 0 ? (px * ex + py * ey) / length2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        float qx = px - t * ex, qy = py - t * ey;
        best = std::min(best, qx * qx + qy * qy);
        // Counting only one end as above y makes a ray through a shared corner cross once, and
        // skips horizontal edges, so ey is never zero in the division.
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey)
            inside = !inside;
    }
    float d = std::sqrt(best);
    return inside ? -d : d;
}

} // namespace

void Painter::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
    Flush();
    if (points == nullptr || count <= 0 || fClipCount == 0)
        return;
    std::vector<BPoint> shifted(points, points + count);
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (BPoint& point : shifted) {
        point = BPoint(point.x * fScale + fOffset.x, point.y * fScale + fOffset.y);
        // Written as a negated test so that NaN fails too; one bad point drops the whole polygon
        // before its coordinates are turned into integers.
        if (!(std::fabs(point.x) < 1e6f && std::fabs(point.y) < 1e6f))
            return;
        left = std::min(left, point.x), right = std::max(right, point.x);
        top = std::min(top, point.y), bottom = std::max(bottom, point.y);
    }
    IntRect box { PixelFloor(left) - 1, PixelFloor(top) - 1, PixelCeil(right) + 1,
        PixelCeil(bottom) + 1 };
    Paint paint(fHigh, fLow, p, fMode);
    const bool antialias = fAntialiasing;
    // Crisp edges take the pixels within half a canvas pixel of the outline.
    const float crispReach = 0.5f * fScale;
    Internals::FillCoverage(*this, box, paint, [&](int32 x, int32 y) -> uint8 {
        float d = PolygonDistance(shifted.data(), count, float(x), float(y));
        if (antialias) {
            // Coverage falls from full half a pixel inside to none half a pixel outside: a centre
            // on the outline (d = 0) gets 128.
            float c = 0.5f - d;
            return c <= 0 ? 0 : (c >= 1 ? 255 : uint8(c * 255 + 0.5f));
        }
        return d < crispReach ? 255 : 0;
    });
}

void Painter::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
    BPoint points[3] = { a, b, c };
    FillPolygon(points, 3, p);
}

void Painter::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
    Flush();
    if (points == nullptr || count <= 0)
        return;
    // Leaves a dot when there is only one point.
    StrokeLine(points[0], points[0], p);
    for (int32 i = 1; i < count; i++)
        StrokeLine(points[i - 1], points[i], p);
    // With two points the closing line would only retrace the first.
    if (closed && count > 2)
        StrokeLine(points[count - 1], points[0], p);
    // The sides share one mask, so corners where they overlap are blended once.
    Flush();
}

void Painter::StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p)
{
    BPoint points[3] = { a, b, c };
    StrokePolygon(points, 3, true, p);
}

} // namespace platform

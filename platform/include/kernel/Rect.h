// A rectangle with inclusive edges: (0, 0, 9, 9) covers 10 x 10 pixels, its
// Width() is 9 and its IntegerWidth() is 9. A rectangle whose right is left
// of its left (or bottom above top) is invalid and empty.
#pragma once

#include <Point.h>

#include <cmath>

// Holds four float edges that callers may set freely, in any order, since nothing here sorts or
// checks them. Offsets and insets change the object in place and return it for chaining, while the
// Copy forms do the same work on a temporary. Operations can therefore leave an invalid rectangle,
// which serves as the empty result, so callers test IsValid() where that matters.
class BRect {
public:
    float left = 0;
    float top = 0;
    // With right and bottom at -1 a default rectangle is invalid, so it can start a union that
    // gathers other rectangles.
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Rounds a fractional span up: edges 0 and 9.2 give 10. The pixel count for whole edges is one
    // more than this.
    int32 IntegerWidth() const { return int32(std::ceil(right - left)); }
    int32 IntegerHeight() const { return int32(std::ceil(bottom - top)); }

    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    BRect& OffsetBy(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
    // Moves by the distance from the current corner, so both opposite edges follow and the size is
    // kept.
    BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    BRect& OffsetTo(BPoint where) { return OffsetTo(where.x, where.y); }
    BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBy(dx, dy); }
    BRect OffsetByCopy(BPoint delta) const { return BRect(*this).OffsetBy(delta); }
    BRect OffsetToCopy(float x, float y) const { return BRect(*this).OffsetTo(x, y); }
    BRect OffsetToCopy(BPoint where) const { return BRect(*this).OffsetTo(where); }

    // Each side moves, so the width shrinks by twice dx; negative values grow it. Insetting (0, 0,
    // 9, 9) by 5 gives (5, 5, 4, 4), which is invalid.
    BRect& InsetBy(float dx, float dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    BRect InsetByCopy(float dx, float dy) const { return BRect(*this).InsetBy(dx, dy); }

    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // Compares edges only, without a validity test: (0, 0, 9, 9) contains the default (0, 0, -1,
    // -1).
    constexpr bool Contains(const BRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& r) const
    {
        // Sharing an edge counts, as edges are inclusive: spans 0 to 9 and 9 to 20 meet, 0 to 9
        // and 10 to 20 do not.
        return IsValid() && r.IsValid() && r.left <= right && r.right >= left && r.top <= bottom
            && r.bottom >= top;
    }

    // Intersection and union, as the platform's & and | operators.
    BRect operator&(const BRect& r) const
    {
        // Disjoint inputs come out inverted: spans 0 to 9 and 20 to 29 give left 20, right 9.
        return BRect(std::fmax(left, r.left), std::fmax(top, r.top), std::fmin(right, r.right),
            std::fmin(bottom, r.bottom));
    }
    BRect operator|(const BRect& r) const
    {
        // An invalid side is skipped, or its edges would stretch the result; two invalid ones give
        // r.
        if (!IsValid())
            return r;
        if (!r.IsValid())
            return *this;
        return BRect(std::fmin(left, r.left), std::fmin(top, r.top), std::fmax(right, r.right),
            std::fmax(bottom, r.bottom));
    }
    constexpr bool operator==(const BRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    constexpr bool operator!=(const BRect& r) const { return !(*this == r); }

    void PrintToStream() const;
};

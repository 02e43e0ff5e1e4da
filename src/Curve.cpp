/*
 * Holds the arithmetic behind a drawing: reading and limiting the gear numbers, the greatest
 * common divisor, and CurveChain, which yields the curve's points block by block. BlockPoints gets
 * a block's starting sums from _BlockStart, under the mutex, and then computes the points outside
 * it, so several threads can work at once.
 */
#include "Curve.h"

#include <climits>
#include <cstdlib>

int TextToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtoll stops at the limits of long long on overflow, so even a number of thirty digits
    // reaches the clamps below with the right sign.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// The order matters, as each limit uses the radius corrected before it. With the third gear and
// all four values at 300, the result is 250, 249, 248 and 247.
void NormaliseRadii(GearRadii& radii, bool thirdGear)
{
    if (radii.main_R > 250)
        radii.main_R = 250;
    else if (radii.main_R <= 1)
        radii.main_R = 2;
    if (thirdGear) {
        if (radii.sub_R >= radii.main_R)
            radii.sub_R = radii.main_R - 1;
        else if (radii.sub_R <= 2)
            radii.sub_R = 3;
    }
    const int intLimit = thirdGear ? radii.sub_R : radii.main_R;
    if (radii.int_R >= intLimit)
        radii.int_R = intLimit - 1;
    else if (radii.int_R <= 0)
        radii.int_R = 1;
    if (radii.hole_P >= radii.int_R)
        radii.hole_P = radii.int_R - 1;
    else if (radii.hole_P <= 0)
        radii.hole_P = 0;
}

// For 96 and 36 the calls go on with (36, 24), (24, 12) and (12, 0), giving 12. Testing n first
// keeps the remainder from dividing by 0.
int GreatestCommonDivisor(int a, int b)
{
    const int m = a >= b ? a : b;
    const int n = a >= b ? b : a;
    if (n == 0)
        return m;
    return GreatestCommonDivisor(n, m % n);
}

// #pragma mark - CurveChain

CurveChain::CurveChain(
    int main_R, int sub_R, int int_R, int hole_P, int cur_GCD, bool thirdGear, bool fixedAngle)
    : fRing(thirdGear && main_R - sub_R != 0 ? sub_R : main_R)
    , fRolling(int_R)
    , fHole(hole_P)
    , fEnd(fixedAngle ? 500 : 360 * int_R / cur_GCD)
    , fOffset(thirdGear ? double(main_R - sub_R) : 0)
{
    fStarts.push_back(Sums { 0, 0 });
}

// One point as TraceCurve computes it, with its running sums.
inline BPoint CurveChain::_Point(double deg, double third_deg) const
{
    double x = 0;
    double y = 0;
    double x_mid = 350.0;
    double y_mid = 250.0;
    CurvePoint(&x, &y, fRing, fRolling, fHole, deg);
    if (fOffset != 0) {
        x_mid = cos(third_deg) * fOffset + 350.0;
        y_mid = sin(third_deg) * fOffset + 250.0;
    }
    x += x_mid;
    y += y_mid;
    return BPoint(float(x - 100.0), float(y));
}

CurveChain::Sums CurveChain::_BlockStart(int32 block)
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Blocks may be asked for in any order; the missing starts are filled in up to this one. Were
    // kBlockLength 4, blocks 0, 1 and 2 would start from points 0, 3 and 7.
    while (fStarts.size() <= size_t(block)) {
        Sums sums = fStarts.back();
        // From the point before the last block asked for to the point
        // before the next; from the first point one step fewer. Past the
        // end there is nothing to add up.
        const int32 steps = fStarts.size() == 1 ? kBlockLength - 1 : kBlockLength;
        if (sums.deg <= fEnd) {
            for (int32 i = 0; i < steps; i++) {
                // The step is added repeatedly, not multiplied, because 0.01 is not exact in
                // binary and the rounding must match TraceCurve's.
                sums.deg += 0.01;
                if (fOffset != 0)
                    sums.third_deg -= 0.1;
            }
        }
        fStarts.push_back(sums);
    }
    // Returned as a copy, since another thread may grow the vector once the lock is gone.
    return fStarts[size_t(block)];
}

// Returns the number of strokes and writes one point more than that, so `points` needs room for
// kBlockLength + 1. points[0] repeats the previous block's last point, which joins the blocks; in
// block 0 it is doubled to make the opening dot.
int32 CurveChain::BlockPoints(int32 block, BPoint* points)
{
    if (block < 0)
        return 0;
    const Sums start = _BlockStart(block);
    double deg = start.deg;
    double third_deg = start.third_deg;
    if (deg > fEnd)
        return 0;
    points[0] = _Point(deg, third_deg);
    int32 count = 0;
    if (block == 0)
        points[++count] = points[0];
    deg += 0.01;
    if (fOffset != 0)
        third_deg -= 0.1;
    while (count < kBlockLength && deg <= fEnd) {
        points[++count] = _Point(deg, third_deg);
        deg += 0.01;
        if (fOffset != 0)
            third_deg -= 0.1;
    }
    return count;
}

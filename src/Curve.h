// The curve itself, as pure functions that need no window: the fields'
// numbers and their normalisation, the pen position, the greatest common
// divisor, the walk over the points of one drawing (TraceCurve) and the same
// points handed out a block at a time (CurveChain).
#pragma once

#include <Point.h>
#include <StrokeChain.h>

#include <cmath>
#include <mutex>
#include <vector>

// The number at the start of a field's text, as atoi reads it (leading
// blanks, a sign, decimal digits; 0 when there is none), but a number too big
// for an int is clamped to INT_MIN or INT_MAX instead of overflowing. A null
// text reads as 0.
int TextToInt(const char* text);

// The four numbers of the fields: the fixed ring's radius, the third gear's,
// the rolling gear's and the hole's distance from its centre.
struct GearRadii {
    int main_R;
    int sub_R;
    int int_R;
    int hole_P;
};

// Brings the numbers into the ranges a drawing can use. Each value is tested
// against its upper limit and, only if that passes, against its lower one; a
// value set by the first test is not tested again. sub_R is looked at only
// with the third gear, and then it, not main_R, limits int_R.
void NormaliseRadii(GearRadii& radii, bool thirdGear);

// The pen position relative to the centre for ring radius main_R, rolling
// radius int_R, hole distance hole_P and parameter deg (radians). R - r and p
// are taken as doubles; R * t is formed first and then divided by r, so the
// pen turns through R * t / r.
inline void CurvePoint(double* x, double* y, int main_R, int int_R, int hole_P, double deg)
{
    const double ring = double(main_R - int_R);
    const double hole = double(hole_P);
    const double pen = main_R * deg / int_R;
    *x = ring * cos(deg) + hole * cos(pen);
    *y = ring * sin(deg) - hole * sin(pen);
}

// Greatest common divisor by Euclid's algorithm; GreatestCommonDivisor(a, 0)
// == a.
int GreatestCommonDivisor(int a, int b);

// Walks the points of one drawing, in order, and hands each stroke to
// stroke(from, to): first from the first point to itself (a dot), then from
// each point to the next. t runs from 0 by a running sum of 0.01 while it is
// not above the end bound; with the third gear (and a ring offset
// main_R - sub_R other than 0) the rolling gear turns inside the third gear,
// whose centre orbits the fixed one by -0.1 a point. A point that is not a
// number (a rolling radius of 0) gives no stroke. The drawing thread strokes
// into the image; tests and the benchmark collect the points. A template, so
// that the stroke is inlined into the loop.
template<typename Stroke>
void TraceCurve(int main_R, int sub_R, int int_R, int hole_P, int cur_GCD, bool thirdGear,
    bool fixedAngle, Stroke&& stroke)
{
    const int m_ang = fixedAngle ? 500 : 360 * int_R / cur_GCD;
    const double offset = thirdGear ? double(main_R - sub_R) : 0;
    double deg = 0;
    double third_deg = 0;
    double x = 0;
    double y = 0;
    double x_mid = 350.0;
    double y_mid = 250.0;
    double x_pr = 0;
    double y_pr = 0;
    while (deg <= m_ang) {
        if (offset == 0) {
            CurvePoint(&x, &y, main_R, int_R, hole_P, deg);
        } else {
            CurvePoint(&x, &y, sub_R, int_R, hole_P, deg);
            x_mid = cos(third_deg) * offset + 350.0;
            y_mid = sin(third_deg) * offset + 250.0;
            third_deg -= 0.1;
        }
        x += x_mid;
        y += y_mid;
        if (deg == 0) {
            x_pr = x;
            y_pr = y;
        }
        if (!std::isnan(x + y + x_pr + y_pr))
            stroke(BPoint(float(x_pr - 100.0), float(y_pr)), BPoint(float(x - 100.0), float(y)));
        x_pr = x;
        y_pr = y;
        deg += 0.01;
    }
}

// CurveChain: the points of one drawing, as TraceCurve walks them, handed to
// the image a block at a time so that the blocks are computed on several
// cores at once (BStrokeChain). Every point of a block is computed exactly
// as TraceCurve computes it, from the running sums of t (and of the third
// gear's angle) where the block starts; those sums are found by adding the
// steps block after block, as TraceCurve adds them, the first time a block
// is asked for (a few microseconds a block under fMutex). Made and owned by
// the drawing thread; BlockPoints is called from the painter's threads too.
class CurveChain : public BStrokeChain {
public:
    CurveChain(
        int main_R, int sub_R, int int_R, int hole_P, int cur_GCD, bool thirdGear, bool fixedAngle);
    int32 BlockPoints(int32 block, BPoint* points) override;
    // The end bound of t; the chain has about 100 points for each unit.
    int EndBound() const { return fEnd; }

private:
    struct Sums {
        double deg;
        double third_deg;
    };
    BPoint _Point(double deg, double third_deg) const;
    Sums _BlockStart(int32 block);

    const int fRing; // main_R, or sub_R in the third gear
    const int fRolling;
    const int fHole;
    const int fEnd;
    const double fOffset;
    std::mutex fMutex;
    // The sums at the point before each block (at the first point for
    // block 0), as far as blocks have been asked for. Guarded by fMutex.
    std::vector<Sums> fStarts;
};

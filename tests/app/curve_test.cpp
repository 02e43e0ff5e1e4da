// The curve's points, their number and the greatest common divisor, through
// the same point walk the drawing thread strokes.
#include "clsMainWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What one walk handed to its callback. Only the end of each stroke is kept, and the start is
// compared with it just for the first stroke, which should be a dot. With no strokes the list is
// empty and firstIsDot stays false.
struct Trace {
    std::vector<BPoint> to; // the end of each stroke, i.e. the point itself
    bool firstIsDot = false;
};

Trace TracePoints(int R, int S, int r, int p, bool thirdGear, bool fixedAngle)
{
    Trace trace;
    TraceCurve(R, S, r, p, clsMainWindow::GCD(R, r), thirdGear, fixedAngle,
        [&trace](BPoint from, BPoint to) {
            // This has to come before the push, since an empty list is what marks the first
            // stroke.
            if (trace.to.empty())
                trace.firstIsDot = from == to;
            trace.to.push_back(to);
        });
    return trace;
}

TEST(Curve, GreatestCommonDivisorByEuclid)
{
    struct Case {
        int a, b, gcd;
    };
    // The pairs include the smaller number first, as in 3 and 7, and a zero on either side, where
    // the other number is the divisor.
    const Case cases[] = { { 250, 200, 50 }, { 7, 3, 1 }, { 3, 7, 1 }, { 5, 0, 5 }, { 0, 5, 5 },
        { 250, 249, 1 }, { 250, 50, 50 }, { 12, 18, 6 } };
    for (const Case& c : cases)
        EXPECT_EQ(clsMainWindow::GCD(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(Curve, FirstPointsOfTheDefaultDrawing)
{
    struct Case {
        bool thirdGear;
        BPoint p0, p1, p2;
    };
    // The first point lies at 250 + (250 - 200) + 100 = 400, level with the centre. The third-gear
    // case has no expected third point; its empty BPoint is never compared.
    const Case cases[] = {
        { false, BPoint(400, 250), BPoint(399.989688f, 249.250024f),
            BPoint(399.958752f, 248.500194f) },
        { true, BPoint(400, 250), BPoint(399.867526f, 246.629184f), BPoint() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thirdGear ? "third gear" : "two gears");
        const Trace trace = TracePoints(250, 225, 200, 100, c.thirdGear, true);
        ASSERT_GE(trace.to.size(), 3u);
        EXPECT_TRUE(trace.firstIsDot);
        EXPECT_NEAR(trace.to[0].x, c.p0.x, 1e-4);
        EXPECT_NEAR(trace.to[0].y, c.p0.y, 1e-4);
        EXPECT_NEAR(trace.to[1].x, c.p1.x, 1e-4);
        EXPECT_NEAR(trace.to[1].y, c.p1.y, 1e-4);
        if (!c.thirdGear) {
            EXPECT_NEAR(trace.to[2].x, c.p2.x, 1e-4);
            EXPECT_NEAR(trace.to[2].y, c.p2.y, 1e-4);
        }
    }
}

TEST(Curve, NumberOfPointsFollowsTheRunningSumOfTheParameter)
{
    struct Case {
        int R, r, p;
        bool fixedAngle;
        size_t points;
    };
    // With the fixed angle off there are 36,000 steps for each unit of r / GCD(R, r), plus the
    // starting point. For 250 and 200 that is 200 / 50 = 4, so 144,001. For 7 and 6 it would be
    // 216,001, but rounding in the sum loses the last one.
    const Case cases[] = {
        { 250, 200, 100, true, 50001 },
        { 250, 200, 100, false, 144001 },
        { 250, 50, 10, false, 36001 },
        // The running sum passes 2160 just before the 216,001st point.
        { 7, 6, 3, false, 216000 },
    };
    for (const Case& c : cases) {
        const Trace trace = TracePoints(c.R, 0, c.r, c.p, false, c.fixedAngle);
        EXPECT_EQ(trace.to.size(), c.points) << c.R << "/" << c.r;
    }
}

TEST(Curve, EveryPointLiesInsideTheImage)
{
    struct Case {
        int R, S, r, p;
        bool thirdGear;
    };
    // The first case reaches 250 - 200 + 199 = 249 from the centre at 250, so its points stay
    // between 1 and 499, just within the limits checked.
    const Case cases[] = { { 250, 225, 200, 199, false }, { 250, 249, 248, 247, true },
        { 250, 3, 2, 1, true }, { 2, 1, 1, 0, false } };
    for (const Case& c : cases) {
        const Trace trace = TracePoints(c.R, c.S, c.r, c.p, c.thirdGear, true);
        for (BPoint point : trace.to) {
            ASSERT_GE(point.x, 0.5f);
            ASSERT_LE(point.x, 499.5f);
            ASSERT_GE(point.y, 0.5f);
            ASSERT_LE(point.y, 499.5f);
        }
    }
}

// With p = 0 the point sits at the centre of the rolling circle, whose distance from the middle is
// always R - r = 250 - 100 = 150.
TEST(Curve, NoHoleDrawsACircleAboutTheCentre)
{
    const Trace trace = TracePoints(250, 0, 100, 0, false, true);
    for (BPoint point : trace.to)
        ASSERT_NEAR(std::hypot(point.x - 250.0, point.y - 250.0), 150.0, 1e-3);
}

TEST(Curve, RollingRadiusZeroGivesNoStrokes)
{
    // Third gear on with "Main Radius" 2 leaves S = 1, r = 0, p = -1.
    EXPECT_TRUE(TracePoints(2, 1, 0, -1, true, true).to.empty());
    // The same with the fixed angle off, where the length follows r / GCD(R, r), here 0 / 2. Not
    // even the first dot may be drawn.
    EXPECT_TRUE(TracePoints(2, 1, 0, -1, true, false).to.empty());
}

} // namespace

// Drawings through the real "Drawer" thread: the fields it normalises, the
// pixels it leaves in the image, and how it stops and ends.
#include "Headless.h"
#include "interface/painter/Painter.h"
#include "ProgramHarness.h"

#include <Bitmap.h>
#include <CheckBox.h>
#include <InterfaceTestingSeams.h>
#include <OS.h>
#include <Slider.h>
#include <TextControl.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

using programtest::RunningProgram;
using programtest::WaitFor;

namespace {

struct Fields {
    std::string main, sub, inner, hole;
    bool operator==(const Fields& o) const
    {
        return main == o.main && sub == o.sub && inner == o.inner && hole == o.hole;
    }
};

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << '"' << f.main << "\" \"" << f.sub << "\" \"" << f.inner << "\" \"" << f.hole
               << '"';
}

void SetFields(
    RunningProgram& program, const Fields& f, bool thirdGear, bool fixedAngle, int pen = 1)
{
    program.Locked([&](clsMainWindow* w) {
        w->main_rad->SetText(f.main.c_str());
        w->sub_rad->SetText(f.sub.c_str());
        w->int_rad->SetText(f.inner.c_str());
        w->hole_pos->SetText(f.hole.c_str());
        w->trdg->SetValue(thirdGear ? B_CONTROL_ON : B_CONTROL_OFF);
        w->angle->SetValue(fixedAngle ? B_CONTROL_ON : B_CONTROL_OFF);
        w->pen_width->SetValue(pen);
    });
}

Fields ReadFields(RunningProgram& program)
{
    return program.Locked([](clsMainWindow* w) {
        return Fields { w->main_rad->Text(), w->sub_rad->Text(), w->int_rad->Text(),
            w->hole_pos->Text() };
    });
}

struct Pixel {
    uint8 blue, green, red, alpha;
};

// A copy of the image's pixels, taken under the image's lock.
std::vector<Pixel> ImagePixels(RunningProgram& program)
{
    BBitmap* image = program.window->Drawing->image;
    image->Lock();
    std::vector<Pixel> pixels(501 * 504);
    const uint8* bits = static_cast<const uint8*>(image->Bits());
    for (int y = 0; y < 504; y++)
        memcpy(&pixels[y * 501], bits + y * image->BytesPerRow(), 501 * 4);
    image->Unlock();
    return pixels;
}

bool IsGrey(const Pixel& p)
{
    return p.red == 216 && p.green == 216 && p.blue == 216;
}

std::vector<BPoint> CurvePoints(int R, int r, int p, bool fixedAngle = true)
{
    std::vector<BPoint> points;
    TraceCurve(R, 0, r, p, clsMainWindow::GCD(R, r), false, fixedAngle,
        [&points](BPoint, BPoint to) { points.push_back(to); });
    return points;
}

// Marks every pixel within `radius` of a point of the curve.
std::vector<bool> NearCurve(const std::vector<BPoint>& points, int radius)
{
    std::vector<bool> near(501 * 504, false);
    for (BPoint point : points) {
        const int cx = int(std::lround(point.x));
        const int cy = int(std::lround(point.y));
        for (int y = cy - radius; y <= cy + radius; y++) {
            for (int x = cx - radius; x <= cx + radius; x++) {
                if (x >= 0 && x < 501 && y >= 0 && y < 504)
                    near[y * 501 + x] = true;
            }
        }
    }
    return near;
}

// The strongest pen colour within one pixel of the point: the pixel of the
// 3 x 3 neighbourhood that is farthest from the grey background.
Pixel StrongestAround(const std::vector<Pixel>& pixels, BPoint point)
{
    Pixel best = pixels[0];
    int bestDistance = -1;
    const int cx = int(std::lround(point.x));
    const int cy = int(std::lround(point.y));
    for (int y = cy - 1; y <= cy + 1; y++) {
        for (int x = cx - 1; x <= cx + 1; x++) {
            const Pixel& p = pixels[y * 501 + x];
            const int distance
                = std::abs(p.red - 216) + std::abs(p.green - 216) + std::abs(p.blue - 216);
            if (distance > bestDistance) {
                bestDistance = distance;
                best = p;
            }
        }
    }
    return best;
}

const Fields kDefaults { "250", "225", "200", "100" };

TEST(Drawing, NormalisesTheFieldsAndWritesThemBack)
{
    struct Case {
        Fields in;
        bool thirdGear;
        Fields out;
    };
    const Case cases[] = {
        { kDefaults, false, kDefaults },
        { { "300", "225", "200", "100" }, false, { "250", "225", "200", "100" } },
        { { "1", "225", "200", "100" }, false, { "2", "225", "1", "0" } },
        { { "0", "x", "1", "0" }, false, { "2", "x", "1", "0" } },
        { { "-7", "", "1", "0" }, false, { "2", "", "1", "0" } },
        { { "abc", "abc", "abc", "abc" }, false, { "2", "abc", "1", "0" } },
        { { "100", "225", "100", "50" }, false, { "100", "225", "99", "50" } },
        { { "250", "225", "0", "5" }, false, { "250", "225", "1", "0" } },
        { { "250", "225", "-3", "0" }, false, { "250", "225", "1", "0" } },
        { { "250", "225", "200", "200" }, false, { "250", "225", "200", "199" } },
        { { "250", "225", "200", "-1" }, false, { "250", "225", "200", "0" } },
        { { "3", "225", "5", "5" }, false, { "3", "225", "2", "1" } },
        { { "  42xyz", "225", " 7", "+3" }, false, { "42", "225", "7", "3" } },
        // Numbers beyond an int are clamped, not wrapped.
        { { "99999999999", "225", "200", "4294967297" }, false, { "250", "225", "200", "199" } },
        { { "-99999999999", "225", "-4294967295", "0" }, false, { "2", "225", "1", "0" } },
        // With the third gear, "3rd Gear" is normalised and limits "Int. Radius".
        { { "250", "1", "200", "100" }, true, { "250", "3", "2", "1" } },
        { { "250", "2", "1", "0" }, true, { "250", "3", "1", "0" } },
        { { "250", "300", "260", "100" }, true, { "250", "249", "248", "100" } },
        { { "250", "225", "200", "100" }, true, { "250", "225", "200", "100" } },
        { { "2", "1", "5", "5" }, true, { "2", "3", "2", "1" } },
        { { "3", "1", "5", "5" }, true, { "3", "3", "2", "1" } },
        // A rolling radius of 0: nothing to draw, but the run completes.
        { { "2", "5", "5", "5" }, true, { "2", "1", "0", "-1" } },
    };
    RunningProgram program;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << (c.thirdGear ? " third gear" : ""));
        SetFields(program, c.in, c.thirdGear, true);
        ASSERT_TRUE(program.DrawAndWait());
        EXPECT_EQ(ReadFields(program), c.out);
        EXPECT_EQ(program.DrawLabel(), "Draw!");
    }
}

TEST(Drawing, StrokesThePenColourAlongTheCurveAndNothingElse)
{
    RunningProgram program;
    EXPECT_EQ(program.DrawLabel(), "Draw!");
    ASSERT_TRUE(program.DrawAndWait());

    const std::vector<Pixel> pixels = ImagePixels(program);
    const std::vector<BPoint> points = CurvePoints(250, 200, 100);
    ASSERT_EQ(points.size(), 50001u);
    for (size_t i = 0; i < points.size(); i += 101) {
        const Pixel p = StrongestAround(pixels, points[i]);
        ASSERT_GT(p.red, 200) << points[i].x << ", " << points[i].y;
        ASSERT_LT(p.green, 110) << points[i].x << ", " << points[i].y;
        ASSERT_LT(p.blue, 110) << points[i].x << ", " << points[i].y;
    }
    const std::vector<bool> near = NearCurve(points, 2);
    int stray = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (!near[i] && !IsGrey(pixels[i]))
            stray++;
    }
    EXPECT_EQ(stray, 0) << "pixels away from the curve are not grey";
    // The red is the only colour the strokes use: no pixel is greener or
    // bluer than the grey.
    for (const Pixel& p : pixels) {
        ASSERT_LE(p.green, 216);
        ASSERT_EQ(p.green, p.blue);
    }
}

TEST(Drawing, PenWidthTenDrawsTenWideStrokesAndARoundDot)
{
    RunningProgram program;
    // "Hole Position" 0: a circle of radius 50 about the centre (250, 250).
    SetFields(program, { "250", "225", "200", "0" }, false, true, 10);
    ASSERT_TRUE(program.DrawAndWait());
    std::vector<Pixel> pixels = ImagePixels(program);
    // Across the stroke on the right-hand side of the circle, along y = 250.
    int covered = 0;
    for (int x = 280; x <= 320; x++) {
        const Pixel& p = pixels[250 * 501 + x];
        if (p.green < 108) // more than half covered
            covered++;
    }
    EXPECT_GE(covered, 9);
    EXPECT_LE(covered, 11);

    // "Main Radius" 2, "Int. Radius" 1, no hole: all the points lie within one
    // pixel of the centre, so the pen leaves a round dot of radius 5 to 6.
    program.Handle(MENU_FILE_CLEAR);
    SetFields(program, { "2", "225", "1", "0" }, false, true, 10);
    ASSERT_TRUE(program.DrawAndWait());
    pixels = ImagePixels(program);
    for (int step = 0; step < 16; step++) {
        const double angle = step * M_PI / 8;
        const Pixel& inside = pixels[int(std::lround(250 + 4 * std::sin(angle))) * 501
            + int(std::lround(250 + 4 * std::cos(angle)))];
        const Pixel& outside = pixels[int(std::lround(250 + 8 * std::sin(angle))) * 501
            + int(std::lround(250 + 8 * std::cos(angle)))];
        EXPECT_EQ(inside.red, 255) << step;
        EXPECT_EQ(inside.green, 0) << step;
        EXPECT_TRUE(IsGrey(outside)) << step;
    }
}

TEST(Drawing, ColourChosenDuringADrawingAppliesToTheNextOne)
{
    RunningProgram program;
    // " 249" is written back as "249" once the thread has taken its values.
    SetFields(program, { "250", "225", " 249", "100" }, false, false);
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(WaitFor([&] { return ReadFields(program).inner == "249"; }));
    program.Handle('blu');
    ASSERT_TRUE(WaitFor(
        [&] { return program.Locked([](clsMainWindow* w) { return w->threadID == 0; }); }, 60000));
    const std::vector<BPoint> points = CurvePoints(250, 249, 100, false);
    std::vector<Pixel> pixels = ImagePixels(program);
    for (size_t i = 0; i < points.size(); i += 100003) {
        const Pixel p = StrongestAround(pixels, points[i]);
        ASSERT_GT(p.red, 200);
        ASSERT_LT(p.blue, 110);
    }

    program.Handle(MENU_FILE_CLEAR);
    SetFields(program, kDefaults, false, true);
    ASSERT_TRUE(program.DrawAndWait());
    pixels = ImagePixels(program);
    const Pixel p = StrongestAround(pixels, BPoint(400, 250));
    EXPECT_GT(p.blue, 200);
    EXPECT_LT(p.red, 110);
}

// The picture of one drawing as the curve's lines stroked one by one on one
// thread, into the cleared image's pixels, with the pen the drawing thread
// sets: the reference every drawing must match byte for byte.
std::vector<uint8> OneThreadPicture(const std::vector<uint8>& cleared, int R, int S, int r, int p,
    bool thirdGear, bool fixedAngle, int pen, rgb_color colour)
{
    std::vector<uint8> pixels = cleared;
    platform::Painter painter;
    painter.SetTarget(platform::PixelBuffer { pixels.data(), 501, 504, 501 * 4 });
    painter.SetAntialiasing(true);
    painter.SetPenSize(float(pen));
    painter.SetHighColor(colour);
    TraceCurve(R, S, r, p, clsMainWindow::GCD(R, r), thirdGear, fixedAngle,
        [&painter](BPoint from, BPoint to) { painter.StrokeLine(from, to); });
    painter.Flush();
    return pixels;
}

std::vector<uint8> ImageBytes(RunningProgram& program)
{
    const std::vector<Pixel> pixels = ImagePixels(program);
    std::vector<uint8> bytes(pixels.size() * 4);
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

TEST(Drawing, EveryNumberOfThreadsGivesTheOneThreadPicture)
{
    struct Curve {
        Fields fields;
        bool thirdGear, fixedAngle;
    };
    // The curves the other tests draw: the start-up one, with the fixed
    // angle off, with the third gear, and the longest.
    std::vector<Curve> curves = {
        { kDefaults, false, true },
        { kDefaults, false, false },
        { kDefaults, true, true },
        { kDefaults, true, false },
        { { "250", "225", "249", "100" }, false, false },
    };
    int mostThreads = 8;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer finds what it looks for in the shorter drawings of
    // several blocks; the longest would take minutes under it.
    curves = { { kDefaults, false, false }, { kDefaults, true, false } };
    mostThreads = 3;
#endif
    RunningProgram program;
    program.Handle(MENU_FILE_CLEAR);
    const std::vector<uint8> cleared = ImageBytes(program);
    const rgb_color red = program.Locked([](clsMainWindow* w) { return w->Colour; });
    for (const Curve& curve : curves) {
        for (int pen : { 1, 10 }) {
            const std::vector<uint8> reference
                = OneThreadPicture(cleared, std::stoi(curve.fields.main),
                    std::stoi(curve.fields.sub), std::stoi(curve.fields.inner),
                    std::stoi(curve.fields.hole), curve.thirdGear, curve.fixedAngle, pen, red);
            for (int threads = 1; threads <= mostThreads; threads++) {
                SCOPED_TRACE(testing::Message()
                    << curve.fields << (curve.thirdGear ? ", third gear" : "")
                    << (curve.fixedAngle ? "" : ", fixed angle off") << ", pen " << pen << ", "
                    << threads << " threads");
                platform::SetStrokeChainThreads(threads);
                program.Handle(MENU_FILE_CLEAR);
                SetFields(program, curve.fields, curve.thirdGear, curve.fixedAngle, pen);
                ASSERT_TRUE(program.DrawAndWait());
                const std::vector<uint8> drawn = ImageBytes(program);
                size_t different = 0;
                for (size_t i = 0; i < drawn.size(); i += 4)
                    different += std::memcmp(&drawn[i], &reference[i], 4) != 0 ? 1 : 0;
                EXPECT_EQ(different, 0u) << "pixels differ from the one-thread picture";
            }
        }
    }
    platform::SetStrokeChainThreads(0);
}

// The names of the process's threads, as ps -L shows them.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(tasks);
    return names;
}

int CountNamed(const std::vector<std::string>& names, const std::string& name)
{
    return int(std::count(names.begin(), names.end(), name));
}

// Only the drawing thread is "Drawer"; the threads that help it draw a long
// curve are there while it draws and gone once it is done, and so is the
// stroke worker of a short one.
TEST(Drawing, OnlyTheDrawingThreadIsNamedDrawerAndHelpersLeaveWithIt)
{
    platform::SetStrokeChainThreads(4);
    RunningProgram program;
    // Long enough to see the helpers at work: the longest drawing, or
    // under a sanitizer one of 1,764,001 points.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    SetFields(program, { "250", "225", "245", "100" }, false, false, 10);
#else
    SetFields(program, { "250", "225", "249", "100" }, false, false, 10);
#endif
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(program.WaitUntilTracing());
    // A new thread has its maker's name until it gives itself its own.
    std::vector<std::string> during;
    EXPECT_TRUE(WaitFor([&] {
        during = ThreadNames();
        return CountNamed(during, "stroke chain") == 3;
    })) << "three helpers while the drawing runs";
    ASSERT_TRUE(WaitFor(
        [&] { return program.Locked([](clsMainWindow* w) { return w->threadID == 0; }); }, 60000));
    // The default drawing, short enough for one call a point, with the
    // painter's stroke worker where a second core is there.
    SetFields(program, kDefaults, false, true);
    ASSERT_TRUE(program.DrawAndWait());
    const std::vector<std::string> after = ThreadNames();
    platform::SetStrokeChainThreads(0);

    EXPECT_EQ(CountNamed(during, "Drawer"), 1);
    for (const char* name : { "Drawer", "stroke chain", "stroke raster" })
        EXPECT_EQ(CountNamed(after, name), 0) << name;
}

TEST(Drawing, ClearGreysTheWholeImage)
{
    RunningProgram program;
    ASSERT_TRUE(program.DrawAndWait());
    program.Handle(MENU_FILE_CLEAR);
    const std::vector<Pixel> pixels = ImagePixels(program);
    int notGrey = 0;
    for (const Pixel& p : pixels)
        notGrey += IsGrey(p) ? 0 : 1;
    EXPECT_EQ(notGrey, 0);
}

TEST(Drawing, ClearDuringADrawingNeitherStopsNorWaitsForIt)
{
    RunningProgram program;
    SetFields(program, { "250", "225", "249", "100" }, false, false);
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(program.WaitUntilTracing());
    program.Handle(MENU_FILE_CLEAR);
    // Cleared while the thread still holds the image: it did not wait.
    EXPECT_NE(program.window->im_bit->LockLooperWithTimeout(0), B_OK);
    EXPECT_EQ(program.DrawLabel(), "Stop");
    ASSERT_TRUE(WaitFor(
        [&] { return program.Locked([](clsMainWindow* w) { return w->threadID == 0; }); }, 60000));
    // The strokes made after the clear are there: the curve's last points.
    const std::vector<BPoint> points = CurvePoints(250, 249, 100, false);
    const std::vector<Pixel> pixels = ImagePixels(program);
    const Pixel p = StrongestAround(pixels, points.back());
    EXPECT_GT(p.red, 200);
    EXPECT_LT(p.green, 110);
}

// Stop, then Clear at once, as a user would: the stopped drawing leaves
// nothing waiting to be drawn over the grey later, on the canvas or in the
// image, at a thin pen and at a thick one (whose strokes are gathered
// differently).
TEST(Drawing, ClearRightAfterStopGreysEverything)
{
    for (int pen : { 1, 10 }) {
        SCOPED_TRACE(testing::Message() << "pen " << pen);
        RunningProgram program;
        SetFields(program, { "250", "225", "249", "100" }, false, false, pen);
        program.Handle(DRAW_BUTTON);
        ASSERT_TRUE(program.WaitUntilTracing());
        // The user's pause before pressing Stop: long enough for many blocks
        // of strokes to be drawn and some to be waiting, and well short of
        // the drawing on every core.
        snooze(20000);
        program.Handle(STOP_DRAWING);
        program.Handle(MENU_FILE_CLEAR);

        int notGrey = 0;
        for (const Pixel& p : ImagePixels(program))
            notGrey += IsGrey(p) ? 0 : 1;
        EXPECT_EQ(notGrey, 0) << "pixels of the stopped drawing in the image";
        // The canvas, redrawn from the image.
        program.Locked([](clsMainWindow* w) { w->Drawing->Invalidate(); });
        ASSERT_TRUE(test::WaitForIdle(program.window));
        int notGreyOnScreen = 0;
        for (int y = 0; y < 502; y += 3) {
            for (int x = 0; x < 500; x += 3) {
                const rgb_color c = test::WindowPixel(program.window, 101 + x, 25 + y);
                notGreyOnScreen += c.red == 216 && c.green == 216 && c.blue == 216 ? 0 : 1;
            }
        }
        EXPECT_EQ(notGreyOnScreen, 0) << "pixels of the stopped drawing on the canvas";
    }
}

TEST(Drawing, StopEndsTheLongestDrawingAtOnce)
{
    RunningProgram program;
    SetFields(program, { "250", "225", "249", "100" }, false, false);
    program.Handle(DRAW_BUTTON);
    EXPECT_EQ(program.DrawLabel(), "Stop");
    const thread_id drawer = program.Locked([](clsMainWindow* w) { return w->threadID; });
    ASSERT_GT(drawer, 0);
    ASSERT_TRUE(program.WaitUntilTracing());
    program.Handle(STOP_DRAWING);

    EXPECT_EQ(program.DrawLabel(), "Draw!");
    thread_info info;
    EXPECT_NE(get_thread_info(drawer, &info), B_OK) << "the drawing thread is still there";
    EXPECT_EQ(program.window->LockWithTimeout(0), B_OK) << "the window's lock is held";
    program.window->Unlock();
    EXPECT_TRUE(program.window->im_bit->LockLooperWithTimeout(0) == B_OK)
        << "the image's lock is held";
    program.window->im_bit->UnlockLooper();

    // No completion follows: it would clear threadID.
    snooze(300000);
    EXPECT_EQ(program.Locked([](clsMainWindow* w) { return w->threadID; }), drawer);

    SetFields(program, kDefaults, false, true);
    EXPECT_TRUE(program.DrawAndWait(20000));
}

TEST(Drawing, SecondDrawWhileDrawingIsIgnored)
{
    RunningProgram program;
    SetFields(program, { "250", "225", "249", "100" }, false, false);
    program.Handle(DRAW_BUTTON);
    const thread_id first = program.Locked([](clsMainWindow* w) { return w->threadID; });
    program.Handle(DRAW_BUTTON);
    EXPECT_EQ(program.Locked([](clsMainWindow* w) { return w->threadID; }), first);
    program.Handle(STOP_DRAWING);
    EXPECT_EQ(find_thread("Drawer"), B_NAME_NOT_FOUND);
}

TEST(Drawing, QuittingDuringADrawingEndsCleanly)
{
    for (int round = 0; round < 10; round++) {
        RunningProgram program;
        SetFields(program, { "250", "225", "249", "100" }, false, false, round % 2 ? 10 : 1);
        program.Handle(DRAW_BUTTON);
        snooze(1000 * (round * 7 % 40));
        program.Quit();
        EXPECT_EQ(find_thread("Drawer"), B_NAME_NOT_FOUND);
    }
}

} // namespace

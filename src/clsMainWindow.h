// The main window with its controls, the curve engine that draws into the
// offscreen image, and the canvas that shows that image.
#pragma once

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <StrokeChain.h>
#include <View.h>
#include <Window.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

class BBitmap;
class BButton;
class BCheckBox;
class BHandler;
class BMenu;
class BMenuBar;
class BMessage;
class BMessageRunner;
class BSlider;
class BTextControl;
class TranslatorSavePanel;

// DrawView: the canvas. It shows the offscreen image, which it does not own
// (`image` is set by the window right after construction and handed back by
// every export), and it turns a press held for a quarter of a second into a
// drag of the image to a file manager. Every hook runs on the window's thread
// with the window locked; the drawing thread touches the canvas only under
// that lock. The canvas owns its pending press-and-hold runner.
class DrawView : public BView {
public:
    DrawView(BRect rect, const char* name, uint32 res, uint32 flags);
    ~DrawView() override;
    void MessageReceived(BMessage* message) override;
    void Draw(BRect rect) override;
    void MouseDown(BPoint point) override;
    void MouseUp(BPoint point) override;

    void DragToTracker(BPoint point);
    void GetTrackerResponse(BMessage* message);

private:
    bool drag_to_tracker;
    BMessageRunner* messagerunner;
    // Where the latest press was: a drag-start message of an earlier press,
    // still queued when the next press came, carries another point.
    BPoint press_point;

public:
    BBitmap* image;
};

// clsMainWindow: the program's only window. Its thread handles every command
// (MessageReceived) with the window locked. The drawing thread "Drawer"
// (DrawImage) borrows the window, its fields, the canvas and the image; it
// takes the window's lock to read the fields, to write each normalised value
// back and to show the finished image, and it draws under the image's own
// lock (that of im_bit), never holding both. The window's thread never waits
// for that lock while a drawing runs: a save or a drop then waits in the
// window until the drawing has ended or been stopped. The window ends the
// drawing thread and waits for it before any of its views or the image go.
class clsMainWindow : public BWindow {
public:
    explicit clsMainWindow(const char* uWindowTitle);
    ~clsMainWindow() override;
    void MessageReceived(BMessage* Message) override;
    bool QuitRequested() override;

    // The pen position relative to the centre for ring radius main_R, rolling
    // radius int_R, hole distance hole_P and parameter deg (radians). Reads no
    // member, so it is static and can be used without a window.
    static void function(double* x, double* y, int main_R, int int_R, int hole_P, double deg);
    // Greatest common divisor by Euclid's algorithm; GCD(a, 0) == a. Static
    // for the same reason.
    static int GCD(int a, int b);
    // Walks the points of one drawing, in order, and hands each stroke to
    // stroke(from, to): first from the first point to itself (a dot), then
    // from each point to the next. t runs from 0 by a running sum of 0.01
    // while it is not above the end bound; with the third gear (and a ring
    // offset main_R - sub_R other than 0) the rolling gear turns inside the
    // third gear, whose centre orbits the fixed one by -0.1 a point. A point
    // that is not a number (a rolling radius of 0) gives no stroke. The
    // drawing thread strokes into the image; tests and the benchmark collect
    // the points. A template, so that the stroke is inlined into the loop.
    template<typename Stroke>
    static void TraceCurve(int main_R, int sub_R, int int_R, int hole_P, int cur_GCD,
        bool thirdGear, bool fixedAngle, Stroke&& stroke);
    // The body of the drawing thread; always returns 0.
    static int32 DrawImage(clsMainWindow* tis);
    // From this end bound of t on (some 100 points a unit), DrawImage hands
    // the curve to the image as a CurveChain.
    static constexpr int kChainedFrom = 1000;
    void SaveImage(BMessage* message);
    // A save ('sfpl') or a drop target's reply (B_COPY_TARGET) that came
    // while a drawing runs: kept, and written once the drawing has ended or
    // been stopped, so the file holds a whole picture and the window goes on
    // handling Stop, Clear and the rest meanwhile. The message itself is
    // kept when it is the one being handled, so a sender waiting for the
    // reply hears once the file is there.
    bool DrawingRuns() const;
    void WaitForDrawing(BMessage* message);

    BMenuBar* menubar;
    BMenu* file;
    BTextControl* main_rad;
    BTextControl* sub_rad;
    BTextControl* int_rad;
    BTextControl* hole_pos;
    BButton* drawB;
    BButton* clearB;
    int main_R;
    int sub_R;
    int int_R;
    int hole_P;
    BCheckBox* angle;
    BCheckBox* trdg;
    BSlider* pen_width;
    int cur_GCD;
    DrawView* Drawing;
    BView* im_bit;
    rgb_color Colour;
    TranslatorSavePanel* savepanel;
    thread_id threadID;

protected:
    void LoopEnding() override;

private:
    void Clear();
    void StartDrawing();
    void StopDrawing();
    void SetDrawButton(const char* label, uint32 what);
    void EndDrawingThread();
    void WriteWaitingExportsNext();
    void WriteWaitingExports();
    friend class ExportWriter;

    // Saves and drops waiting for the drawing, oldest first, and the handler
    // that writes them once it has ended.
    std::vector<std::unique_ptr<BMessage>> waiting_exports;
    BHandler* export_writer;
};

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

// R - r and p are taken as doubles; R * t is formed first and then divided by
// r, so the pen turns through R * t / r.
inline void clsMainWindow::function(
    double* x, double* y, int main_R, int int_R, int hole_P, double deg)
{
    const double ring = double(main_R - int_R);
    const double hole = double(hole_P);
    const double pen = main_R * deg / int_R;
    *x = ring * cos(deg) + hole * cos(pen);
    *y = ring * sin(deg) - hole * sin(pen);
}

template<typename Stroke>
void clsMainWindow::TraceCurve(int main_R, int sub_R, int int_R, int hole_P, int cur_GCD,
    bool thirdGear, bool fixedAngle, Stroke&& stroke)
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
            function(&x, &y, main_R, int_R, hole_P, deg);
        } else {
            function(&x, &y, sub_R, int_R, hole_P, deg);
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

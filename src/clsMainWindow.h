// The main window with its controls, the curve engine that draws into the
// offscreen image, and the canvas that shows that image.
#pragma once

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <View.h>
#include <Window.h>

class BBitmap;
class BButton;
class BCheckBox;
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

public:
    BBitmap* image;
};

// clsMainWindow: the program's only window. Its thread handles every command
// (MessageReceived) with the window locked. The drawing thread "Drawer"
// (DrawImage) borrows the window, its fields, the canvas and the image; it
// takes the window's lock to read the fields, to write each normalised value
// back and to show the finished image, and it draws under the image's own
// lock (that of im_bit), never holding both. The window ends that thread and
// waits for it before any of its views or the image go.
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
    // The body of the drawing thread; always returns 0.
    static int32 DrawImage(clsMainWindow* tis);
    void SaveImage(BMessage* message);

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

private:
    void Clear();
    void StartDrawing();
    void StopDrawing();
    void SetDrawButton(const char* label, uint32 what);
    void EndDrawingThread();
};

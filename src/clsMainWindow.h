// The main window with its controls. Its parts live in files of their own:
// the construction (clsMainWindow.cpp), the commands (MainWindowCommands.cpp),
// the drawing thread (DrawingThread.cpp), the saves and drops that wait for a
// drawing (ExportQueue.cpp), the canvas (DrawView.h) and the curve (Curve.h).
#pragma once

#include "Curve.h"
#include "DrawView.h"

#include <GraphicsDefs.h>
#include <OS.h>
#include <Window.h>

#include <memory>
#include <vector>

class BBitmap;
class BButton;
class BCheckBox;
class BHandler;
class BMenu;
class BMenuBar;
class BMessage;
class BSlider;
class BTextControl;
class TranslatorSavePanel;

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

    // The pen position and the greatest common divisor (Curve.h). They read
    // no member, so they are static and can be used without a window.
    static void function(double* x, double* y, int main_R, int int_R, int hole_P, double deg)
    {
        CurvePoint(x, y, main_R, int_R, hole_P, deg);
    }
    static int GCD(int a, int b) { return GreatestCommonDivisor(a, b); }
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

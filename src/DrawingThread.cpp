// The drawing thread "Drawer": its start, its stop and its body.
#include "clsMainWindow.h"

#include "Alerts.h"
#include "clsApp.h"
#include "Curve.h"
#include "DrawView.h"

#include <Bitmap.h>
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <Slider.h>
#include <TextControl.h>

#include <cstdio>

namespace {

int32 DrawerEntry(void* window)
{
    return clsMainWindow::DrawImage(static_cast<clsMainWindow*>(window));
}

} // namespace

void clsMainWindow::StartDrawing()
{
    // A second "Draw!" queued before the first was handled (two quick
    // clicks) finds the button already switched to "Stop": starting another
    // thread would leave the first one running with no way to stop it.
    if (drawB->Message() != nullptr && drawB->Message()->what == STOP_DRAWING)
        return;

    SetDrawButton("Stop", STOP_DRAWING);
    Sync();
    // The drawing is a busy loop: at a real-time priority it would starve the
    // rest of the desktop, so it runs at the normal one.
    threadID = spawn_thread(DrawerEntry, "Drawer", B_NORMAL_PRIORITY, this);
    if (threadID > 0)
        resume_thread(threadID);
    else
        ShowInfoAlert("cantDraw", "Can't draw the curve!", "Ok");
}

void clsMainWindow::StopDrawing()
{
    if (threadID > 0) {
        // The kill is deferred: the thread ends at its next platform call,
        // and a wait for the window's lock wakes it. Waiting here means that
        // when "Draw!" shows again the thread is gone, it posts nothing more
        // and both locks are free.
        kill_thread(threadID);
        status_t exitValue;
        wait_for_thread(threadID, &exitValue);
    } else {
        ShowInfoAlert("cantStop", "Can't stop drawing the curve!", "Ok");
    }
    SetDrawButton("Draw!", DRAW_BUTTON);
    WriteWaitingExportsNext();
}

void clsMainWindow::EndDrawingThread()
{
    if (threadID > 0) {
        kill_thread(threadID);
        status_t exitValue;
        wait_for_thread(threadID, &exitValue);
        threadID = 0;
    }
}

bool clsMainWindow::DrawingRuns() const
{
    // Running with a thread: "Stop" is showing and the start did not fail.
    // After a Stop the thread is gone, though threadID keeps its id.
    const BMessage* button = drawB != nullptr ? drawB->Message() : nullptr;
    return threadID > 0 && button != nullptr && button->what == STOP_DRAWING;
}

int32 clsMainWindow::DrawImage(clsMainWindow* tis)
{
    char buffer[4];
    bool thirdGear = false;
    bool fixedAngle = false;
    float penSize = 1;
    rgb_color colour = {};
    // Everything the drawing needs is taken at once: a change in the window
    // from now on applies to the next drawing.
    if (!tis->Lock())
        return 0;
    tis->main_R = TextToInt(tis->main_rad->Text());
    tis->sub_R = TextToInt(tis->sub_rad->Text());
    tis->int_R = TextToInt(tis->int_rad->Text());
    tis->hole_P = TextToInt(tis->hole_pos->Text());
    thirdGear = tis->trdg->Value() != 0;
    fixedAngle = tis->angle->Value() != 0;
    penSize = float(tis->pen_width->Value());
    colour = tis->Colour;
    tis->Unlock();

    GearRadii radii { tis->main_R, tis->sub_R, tis->int_R, tis->hole_P };
    NormaliseRadii(radii, thirdGear);
    tis->main_R = radii.main_R;
    tis->sub_R = radii.sub_R;
    tis->int_R = radii.int_R;
    tis->hole_P = radii.hole_P;

    tis->cur_GCD = GCD(tis->main_R, tis->int_R);

    struct WriteBack {
        BTextControl* field;
        int value;
    };
    const WriteBack writeBacks[] = {
        { tis->main_rad, tis->main_R },
        { thirdGear ? tis->sub_rad : nullptr, tis->sub_R },
        { tis->int_rad, tis->int_R },
        { tis->hole_pos, tis->hole_P },
    };
    for (const WriteBack& writeBack : writeBacks) {
        if (writeBack.field == nullptr)
            continue;
        snprintf(buffer, sizeof buffer, "%d", writeBack.value);
        if (writeBack.field->LockLooper()) {
            writeBack.field->SetText(buffer);
            writeBack.field->UnlockLooper();
        }
    }

    // The image has its own lock, not the window's: the window stays usable
    // while the curve is drawn.
    BView* view = tis->im_bit;
    if (view->LockLooper()) {
        view->SetViewColor(216, 216, 216, 255);
        view->SetHighColor(colour);
        view->SetPenSize(penSize);
        // A long drawing is computed and drawn on every core the process
        // may use; a short one costs less than starting the threads would
        // save.
        CurveChain chain(
            tis->main_R, tis->sub_R, tis->int_R, tis->hole_P, tis->cur_GCD, thirdGear, fixedAngle);
        if (chain.EndBound() >= kChainedFrom) {
            view->StrokeChain(&chain, B_SOLID_HIGH);
        } else {
            TraceCurve(tis->main_R, tis->sub_R, tis->int_R, tis->hole_P, tis->cur_GCD, thirdGear,
                fixedAngle,
                [view](BPoint from, BPoint to) { view->StrokeLine(from, to, B_SOLID_HIGH); });
        }
        view->Sync();
        view->UnlockLooper();
    }

    DrawView* canvas = tis->Drawing;
    if (canvas->LockLooper()) {
        canvas->DrawBitmap(canvas->image, BPoint(0, 0));
        canvas->UnlockLooper();
    }

    BMessage complete(DRAWING_COMPLETE);
    tis->PostMessage(&complete);
    return 0;
}

// The main window's commands, handled on its thread with the window locked.
#include "clsMainWindow.h"

#include "clsApp.h"
#include "DrawView.h"
#include "ImageFile.h"
#include "TranslatorSavePanel.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <cstdio>

namespace {

// The pen colours, by the command of the radio button that picks each.
struct PenColour {
    uint32 what;
    uint8 red;
    uint8 green;
    uint8 blue;
};

const PenColour kPenColours[] = {
    { 'red', 255, 0, 0 },
    { 'gre', 0, 255, 0 },
    { 'blu', 0, 0, 255 },
    { 'yel', 255, 255, 0 },
    { 'vio', 190, 0, 140 },
    { 'ora', 255, 140, 0 },
};

const PenColour* FindPenColour(uint32 what)
{
    for (const PenColour& colour : kPenColours) {
        if (colour.what == what)
            return &colour;
    }
    return nullptr;
}

} // namespace

void clsMainWindow::MessageReceived(BMessage* Message)
{
    Message->PrintToStream();
    fflush(stdout);

    if (const PenColour* pen = FindPenColour(Message->what)) {
        // Only red, green and blue change; the pen's alpha stays as it was.
        Colour.red = pen->red;
        Colour.green = pen->green;
        Colour.blue = pen->blue;
        return;
    }

    switch (Message->what) {
    case 'rai':
    case 'ran':
        break;
    case 'trd':
        sub_rad->SetEnabled(trdg->Value() != 0);
        break;
    case MENU_FILE_CLEAR:
        Clear();
        break;
    case MENU_FILE_QUIT:
        QuitRequested();
        break;
    case MENU_FILE_SAVEAS:
        if (savepanel != nullptr) {
            savepanel->Window()->SetWorkspaces(B_CURRENT_WORKSPACE);
            savepanel->Show();
        }
        break;
    case DRAW_BUTTON:
        StartDrawing();
        break;
    case STOP_DRAWING:
        StopDrawing();
        break;
    case DRAWING_COMPLETE:
        if (threadID > 0) {
            // The thread posted this as its last act; collect it.
            status_t exitValue;
            wait_for_thread(threadID, &exitValue);
        }
        threadID = 0;
        SetDrawButton("Draw!", DRAW_BUTTON);
        WriteWaitingExportsNext();
        break;
    case 'sfpl':
        if (DrawingRuns())
            WaitForDrawing(Message);
        else
            SaveImage(Message);
        break;
    default:
        BWindow::MessageReceived(Message);
        break;
    }
}

bool clsMainWindow::QuitRequested()
{
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}

void clsMainWindow::SetDrawButton(const char* label, uint32 what)
{
    drawB->SetLabel(label);
    drawB->SetMessage(new BMessage(what));
}

void clsMainWindow::Clear()
{
    // Never waits for a running drawing (see FillImageGrey).
    FillImageGrey(Drawing->image);
    Drawing->DrawBitmap(Drawing->image, BPoint(0, 0));
}

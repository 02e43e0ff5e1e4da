// The application object and the message codes every part of the program
// shares.
#pragma once

#include <AppDefs.h>
#include <Application.h>
#include <Messenger.h>
#include <SupportDefs.h>

// Commands the main window handles. The colour choices ('red', 'gre', ...),
// the check boxes ('ang', 'trd'), the save request ('sfpl') and the canvas's
// own codes are written as literals where they are used.
const uint32 MENU_FILE_CLEAR = 'MFnw';
const uint32 MENU_FILE_SAVEAS = 'MFsa';
const uint32 MENU_FILE_PAGESETUP = 'MFps';
const uint32 MENU_FILE_PRINT = 'MFpr';
const uint32 MENU_FILE_QUIT = 'MFqu';
const uint32 STOP_DRAWING = 'Stdr';
const uint32 DRAW_BUTTON = 'draw';
const uint32 DRAWING_COMPLETE = 'comp';

class clsMainWindow;

// clsApp: the one application object. Its constructor makes the main window
// and shows it; it handles no command of its own (the window does). It does
// not own the window, which deletes itself when it quits: iMainWindow may
// dangle after that and is used only once the destructor has locked the
// window. The lock is taken through a messenger made with the window, which
// fails for a window that has gone without touching it. Made and destroyed
// by the main thread.
class clsApp : public BApplication {
public:
    clsApp();
    ~clsApp() override;
    void Pulse() override;
    void ReadyToRun() override;

private:
    clsMainWindow* iMainWindow;
    BMessenger iMainWindowMessenger;
};

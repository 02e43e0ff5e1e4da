#include "clsApp.h"

#include "clsMainWindow.h"
#include "globals.h"

#include <new>

clsApp::clsApp()
    : BApplication("application/x-vnd.morvik-Whirligram")
    , iMainWindow(nullptr)
{
    try {
        iMainWindow = new clsMainWindow("Main Window");
    } catch (const std::bad_alloc&) {
        iMainWindow = nullptr;
    }
    if (iMainWindow != nullptr) {
        iMainWindowMessenger = BMessenger(iMainWindow);
        iMainWindow->Show();
    } else {
        AppReturnValue = B_NO_MEMORY;
        be_app->PostMessage(B_QUIT_REQUESTED);
    }
}

clsApp::~clsApp()
{
    // Usually the window has quit already (the quit request that ended the
    // run quit it too) and the lock fails at once. If it is still there, it
    // is asked to go, but the main thread waits for it at most 30 seconds.
    if (iMainWindow != nullptr && iMainWindowMessenger.LockTargetWithTimeout(30000000) == B_OK)
        iMainWindow->Quit();
}

void clsApp::Pulse() { }

void clsApp::ReadyToRun() { }

/*
 * Posts what happens to a native window as kit messages to its messenger, and remembers the
 * pointer for later queries. The reports all go through Send and touch no shared state. Only the
 * pointer's place and buttons are shared between threads, and one lock covers both.
 */
#include "display/ReportingNativeWindow.h"

#include <AppDefs.h>
#include <Message.h>
#include <OS.h>

namespace platform {

ReportingNativeWindow::ReportingNativeWindow(const BMessenger& target)
    : fTarget(target)
{
}

void ReportingNativeWindow::GetPointer(BPoint* where, uint32* buttons)
{
    std::lock_guard<std::mutex> guard(fPointerLock);
    // Either pointer may be null when the caller wants just the other value.
    if (where)
        *where = fPointer;
    if (buttons)
        *buttons = fButtons;
}

void ReportingNativeWindow::Send(BMessage& message)
{
    fTarget.SendMessage(&message);
}

void ReportingNativeWindow::NotePointer(int32 x, int32 y, uint32 buttons)
{
    // Place and buttons change under one lock, so GetPointer cannot pair a new place with old
    // buttons.
    std::lock_guard<std::mutex> guard(fPointerLock);
    fPointer = BPoint(float(x), float(y));
    fButtons = buttons;
}

void ReportingNativeWindow::ReportActivated(bool active)
{
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddInt64("when", system_time());
    message.AddBool("active", active);
    Send(message);
}

void ReportingNativeWindow::ReportCloseRequested()
{
    BMessage message(B_QUIT_REQUESTED);
    Send(message);
}

void ReportingNativeWindow::ReportMoved(int32 x, int32 y)
{
    BMessage message(B_WINDOW_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", BPoint(float(x), float(y)));
    Send(message);
}

void ReportingNativeWindow::ReportResized(int32 width, int32 height)
{
    BMessage message(B_WINDOW_RESIZED);
    message.AddInt64("when", system_time());
    // The kit measures right minus left with both edges included, so 300 units go out as 299.
    message.AddInt32("width", width - 1);
    message.AddInt32("height", height - 1);
    Send(message);
}

void ReportingNativeWindow::ReportPopupDismissed()
{
    BMessage message(kMsgPopupDismissed);
    message.AddInt64("when", system_time());
    Send(message);
}

} // namespace platform

// What a window of the X11 and of the Wayland display tells the BWindow it
// stands for: a base for their native windows, which report what happens
// to their window through these, on the display thread, in the window's
// units (content coordinates and sizes, not pixels), and answer
// GetPointer from what they reported last.
#pragma once

#include "display/Display.h"

#include <Messenger.h>
#include <Point.h>

#include <mutex>

class BMessage;

namespace platform {

class ReportingNativeWindow : public NativeWindow {
public:
    void GetPointer(BPoint* where, uint32* buttons) override;

    // The window's messenger (any thread; fixed at creation).
    const BMessenger& Target() const { return fTarget; }

protected:
    explicit ReportingNativeWindow(const BMessenger& target);

    // Fails quietly once the window's looper is gone.
    void Send(BMessage& message);
    // Where the pointer is and which buttons are held, for GetPointer.
    void NotePointer(int32 x, int32 y, uint32 buttons);
    void ReportActivated(bool active);
    void ReportCloseRequested();
    void ReportMoved(int32 x, int32 y);
    void ReportResized(int32 width, int32 height);
    void ReportPopupDismissed();

private:
    BMessenger fTarget;
    std::mutex fPointerLock;
    BPoint fPointer;
    uint32 fButtons = 0;
};

} // namespace platform

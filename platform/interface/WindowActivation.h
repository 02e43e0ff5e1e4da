// Which of the program's windows has the keyboard, for dialogs: an alert
// stays above the window the user was in and gives the focus back to it
// when it closes.
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

namespace platform {

// The program's window that was activated last; it stays the answer while
// the focus is in another program. Invalid before any window was active or
// once that window is gone. Any thread.
BMessenger LastActiveWindow();

// Posted to a window to make it activate itself in its own thread: the
// sender need not (and, when the window's thread waits for the sender, must
// not) take the window's lock. The window answers it in DispatchMessage, so
// its handlers never see it.
constexpr uint32 kMsgActivateWindow = '_ACW';

} // namespace platform

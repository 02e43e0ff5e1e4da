// The saves and drops that wait while a drawing runs.
#pragma once

#include <Handler.h>

class BMessage;
class clsMainWindow;

// ExportWriter: a handler of the window's own that writes the saves and
// drops that waited for a drawing, as a step of its own in the window's
// queue after the message that ended the drawing: Stop is handled, and its
// sender hears so, before any file is written. A handler apart from the
// window, so that its message is not one of the window's commands. Owned by
// the window; runs on its thread.
class ExportWriter : public BHandler {
public:
    explicit ExportWriter(clsMainWindow* window);
    void MessageReceived(BMessage* message) override;

private:
    clsMainWindow* fWindow;
};

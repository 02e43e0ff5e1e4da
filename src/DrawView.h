// The canvas of the main window.
#pragma once

#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <View.h>

class BBitmap;
class BMessage;
class BMessageRunner;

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
    // Where the latest press was: a drag-start message of an earlier press,
    // still queued when the next press came, carries another point.
    BPoint press_point;

public:
    BBitmap* image;
};

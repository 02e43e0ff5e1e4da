// A drag out of the program: an XDND (version 5) source that offers one
// type, Direct Save (XdndDirectSave0), so that a file manager names the
// folder and the file and the program writes it.
//
// A DragSource lives on the display thread from StartDrag until the drop is
// finished or given up; the display owns it and deletes it when it calls
// back that it is done. It shows the drag image in an override-redirect
// window of its own under the pointer (stippled through the SHAPE extension
// for a half-transparent image, as there is no compositing to rely on),
// grabs the pointer and the keyboard on it, and uses it as the XDND source
// window and the owner of XdndSelection, so every event of the drag comes to
// this one target.
//
// When the drop target asks for the file, the source reads the file: URI
// the target left in XdndDirectSave0, posts B_COPY_TARGET ('DDCP') with
// "directory" and "name" to the drag's reply messenger and, on a helper
// thread, waits until that message has been handled; it then answers "S"
// when the file is there with contents and "E" otherwise, so a target never
// hears of success for a file that was not written. The display thread never
// waits for the window.
#pragma once

#include "display/x11/X11Connection.h"

#include <Messenger.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::x11 {

// A connection that threads other than the display thread may post to for
// as long as it lives: its owner clears the pointer, under the lock, before
// the connection goes. Nobody but the owner keeps the connection alive.
struct ConnectionHandle {
    std::mutex lock;
    Connection* connection = nullptr;
};

struct DragSetup {
    std::vector<uint8> imagePixels; // B, G, R, A
    int width = 0, height = 0;
    bool blend = false;
    int offsetX = 0, offsetY = 0; // the pointer's place inside the image
    std::string fileName; // proposed to the target
    BMessenger replyTo; // receives B_COPY_TARGET
    BMessenger sourceWindow; // receives the B_MOUSE_UP that ends the drag
    ::Window sourceId = 0;
    std::shared_ptr<ConnectionHandle> connectionHandle;
};

class DragSource : public EventTarget {
public:
    // Display thread. done(this) is called on the display thread once the
    // drag is over (possibly from the constructor); the owner deletes the
    // source later, not from within done().
    DragSource(std::shared_ptr<Connection> connection, DragSetup setup,
        std::function<void(DragSource*)> done);
    ~DragSource() override;

    void HandleEvent(XEvent& event) override;
    // Ends the drag at once, telling the target it left.
    void Cancel();

private:
    bool Begin();
    void CreateWindow(int rootX, int rootY);
    void Moved(int rootX, int rootY, Time time);
    void Released(int rootX, int rootY, Time time);
    void DecideDrop();
    void HandleClientMessage(XClientMessageEvent& event);
    void HandleSelectionRequest(XSelectionRequestEvent& request);
    void ForwardRelease(int rootX, int rootY, Time time, unsigned state);
    ::Window FindTarget(int rootX, int rootY, int* version, ::Window* messageWindow);
    void SendXdnd(Atom type, long l1, long l2, long l3, long l4);
    void SendPosition();
    void End();

    std::shared_ptr<Connection> fConnection;
    DragSetup fSetup;
    std::function<void(DragSource*)> fDone;
    ::Window fWindow = 0;
    Pixmap fImage = 0;
    bool fGrabbed = false;
    bool fEnded = false;

    Atom fXdndAware, fXdndProxy, fXdndEnter, fXdndPosition, fXdndStatus, fXdndLeave, fXdndDrop,
        fXdndFinished, fXdndSelection, fXdndActionCopy, fXdndDirectSave, fTextPlain;

    // The window under the pointer that speaks XDND, and where its messages go.
    ::Window fTarget = 0;
    ::Window fTargetMessages = 0;
    int fVersion = 0;
    bool fPositionUnanswered = false;
    bool fPositionWaiting = false; // moved again while unanswered
    bool fAccepted = false;
    int fLastX = 0, fLastY = 0;
    Time fLastTime = CurrentTime;
    bool fReleased = false;
    bool fDropped = false;
    Time fReleaseTime = CurrentTime;
    int fTimer = 0;
};

// The parts of a file: URI that a local drop target wrote: false for another
// host or anything that is not a file URI. Only valid %XX escapes are decoded.
bool LocalPathFromUri(const std::string& uri, std::string* path);

// A file: URI for a local absolute path, with no host and every byte other
// than letters, digits, "-._~" and "/" escaped.
std::string FileUriFromPath(const std::string& path);

// The first name in folder that nothing (not even a dangling link) has: name
// itself, else "stem 2.ext", "stem 3.ext" ... (an extension is the part from
// the last dot that is not the first character). False when a name cannot
// be looked up (an error other than "no such entry") or no number up to 9999
// is free.
bool FreeFileName(const std::string& folder, const std::string& name, std::string* freeName);

} // namespace platform::x11

// A drag out of the program: an XDND (version 5) source that offers the
// image as Direct Save (XdndDirectSave0), so that a file manager names the
// folder and the file and the program writes it, and as a file of its own
// (text/uri-list, text/plain with the path) for targets that only take
// files, such as image programs and file managers without Direct Save.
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
// Offers. Targets that know Direct Save also take a file's URI, and prefer
// it when both are offered, which would copy the file under its own name
// instead of the free name the program picks. So a target is first offered
// Direct Save alone; one that refuses it (and has not taken it since it was
// entered) is offered all three types. At the release, a target that
// accepts all three is asked once more whether it takes Direct Save alone
// there, and the drop goes with the offer it takes; one that refuses Direct
// Save alone at the release is offered all three once.
//
// Files. Only the window the drop went to (any window of its client) may ask
// for the Direct Save file, only after the drop, and once: later requests
// are answered "E" at once. The proposed name is written afresh whenever
// the pointer reaches a new target, so that a place another client named
// before is forgotten (X does not say who wrote a property, and some
// targets name the place while the pointer moves). The file's folder is resolved once and the name
// chosen there; the drag's worker then posts B_COPY_TARGET ('DDCP') with
// "directory" and "name" to the drag's reply messenger, waits until the
// view has handled it, and answers "S" only when a new file of that name is
// in that folder, and "E" otherwise; the view creates the file so that it
// replaces nothing. The file for a URI is written the same way, into the
// display's DragFileStore, once a drag. The display thread never waits for
// the window or for the file system.
#pragma once

#include "display/DropLocation.h"
#include "display/x11/X11Connection.h"

#include <Messenger.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DragFileStore;
class DragWorker;
} // namespace platform

namespace platform::x11 {

// What the pointer shows during a drag.
enum class DragFeedback { kNoTarget, kCopy, kRefused };

struct DragSetup {
    std::vector<uint8> imagePixels; // B, G, R, A
    int width = 0, height = 0;
    bool blend = false;
    int offsetX = 0, offsetY = 0; // the pointer's place inside the image
    std::string fileName; // proposed to the target
    BMessenger replyTo; // receives B_COPY_TARGET
    BMessenger sourceWindow; // receives the B_MOUSE_UP that ends the drag
    ::Window sourceId = 0;
    // The display's; both outlive every job posted to the worker.
    DragWorker* worker = nullptr;
    DragFileStore* fileStore = nullptr;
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
    DragFeedback Feedback() const { return fFeedback; }

private:
    enum class Offer { kDirectSave, kAll };
    enum class FileState { kNone, kWriting, kReady, kFailed };

    bool Begin();
    void CreateWindow(int rootX, int rootY);
    void Moved(int rootX, int rootY, Time time);
    void Released(int rootX, int rootY, Time time);
    void DecideDrop();
    void HandleClientMessage(XClientMessageEvent& event);
    void HandleStatus(bool accepted);
    void MakeOffer(Offer offer, bool again);
    void WaitForStatus();
    void SetFeedback(DragFeedback feedback);
    void HandleSelectionRequest(XSelectionRequestEvent& request);
    void HandleDirectSave(const XSelectionRequestEvent& request);
    void DirectSaveDone(const XSelectionRequestEvent& request, const std::string& path);
    // Writes the Direct Save property of the drag window: the name proposed
    // or the URI of the file written.
    void SetDirectSaveName(const std::string& text);
    void HandleFileRequest(const XSelectionRequestEvent& request);
    void FileDone(const std::string& path);
    void AnswerFile(const XSelectionRequestEvent& request);
    bool FromTarget(::Window requestor) const;
    void WindowLost();
    void ForwardRelease(int rootX, int rootY, Time time, unsigned state);
    ::Window FindTarget(int rootX, int rootY, int* version, ::Window* messageWindow);
    void SendXdnd(Atom type, long l1, long l2, long l3, long l4);
    void SendPosition();
    void End();

    std::shared_ptr<Connection> fConnection;
    // The connection's atom table, which lives as long as it.
    const Atoms& fAtoms;
    DragSetup fSetup;
    std::function<void(DragSource*)> fDone;
    // Jobs on the worker find the source through this, if it still lives.
    std::shared_ptr<DragSource*> fSelf;
    ::Window fWindow = 0;
    Pixmap fImage = 0;
    Cursor fCopyCursor = 0, fRefusedCursor = 0;
    bool fGrabbed = false;
    bool fEnded = false;
    std::string fHostName;

    // The window under the pointer that speaks XDND, and where its messages go.
    ::Window fTarget = 0;
    ::Window fTargetMessages = 0;
    int fVersion = 0;
    Offer fOffer = Offer::kDirectSave;
    bool fTakesDirectSave = false; // accepted Direct Save alone since it was entered
    // At the release: whether each offer has been made once more.
    bool fTriedDirectSave = false;
    bool fTriedAll = false;
    bool fPositionUnanswered = false;
    bool fPositionWaiting = false; // moved again while unanswered
    bool fAccepted = false;
    DragFeedback fFeedback = DragFeedback::kNoTarget;
    int fLastX = 0, fLastY = 0;
    Time fLastTime = CurrentTime;
    bool fReleased = false;
    bool fDropped = false;
    Time fReleaseTime = CurrentTime;
    int fTimer = 0;

    bool fDirectSaveTaken = false; // the one Direct Save file of the drop
    FileState fFileState = FileState::kNone;
    std::string fFilePath; // the file for a URI, once written
    std::vector<XSelectionRequestEvent> fFileRequests; // waiting for it
};

} // namespace platform::x11

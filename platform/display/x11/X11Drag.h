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
// Offers. A target's acceptance of an offer is no proof that it can use
// it: some accept anything and then do nothing with it. And targets that
// know Direct Save also take a file's URI, and most of them prefer it when
// both are offered, which would copy the file under its own name instead of
// the free name the program picks. So a target is first offered Direct Save
// alone; one that refuses it is offered all three types (Direct Save, the
// URI and the path) and takes what it can. At the release, before a drop
// with Direct Save alone, the target is offered a type no program knows: a
// target that takes even that takes anything, and gets all three types; one
// that refuses it gets Direct Save alone again. A target that took all three
// is asked once more whether it takes Direct Save alone where it was
// released (a file manager's side pane takes files, its folder view Direct
// Save).
//
// Answers. Some targets refuse at first and accept later, in a status of
// their own, once they have read the data offered (toolkits that read the
// URI list while the pointer moves) or the types; and a status can still be
// on its way when the offer changes. So an offer changes only once the last
// position is answered, statuses that come between the Leave of one offer
// and the Enter of the next are dropped, and a refusal counts only once it
// is the second status of that offer, the offer is a while old and the
// target has nothing of ours left to read. After the release an accept too
// must be said twice. The source asks with fresh positions until it has its
// answer, for at most a few seconds after the release.
//
// Files. Only the window the drop went to (any window of its client) may ask
// for the Direct Save file, only after the drop, once, and only through the
// server: a selection request that another client sent (send_event) is
// ignored. Later requests are answered "E" at once. The proposed name is
// written afresh whenever the pointer reaches a new target, so that a place
// another client named before is forgotten (X does not say who wrote a
// property, and some targets name the place while the pointer moves). The
// file's folder is resolved once and the name chosen there; the drag's
// worker then posts B_COPY_TARGET ('DDCP') with "directory" and "name" to the
// drag's reply messenger, waits until the view has handled it, and answers
// "S" only when a new file of that name is in that folder, and "E"
// otherwise; the view creates the file so that it replaces nothing. The file
// for a URI is written the same way, once a drag, into the display's
// DragFileStore under a name of its own, which lives until the program ends.
// The display thread never waits for the window or for the file system.
#pragma once

#include "display/DragFileWriting.h"
#include "display/DragSetup.h"
#include "display/DropLocation.h"
#include "display/x11/X11Connection.h"

#include <Messenger.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::x11 {

// What the pointer shows during a drag.
enum class DragFeedback { kNoTarget, kCopy, kRefused };

struct DragSetup : platform::DragSetup {
    ::Window sourceId = 0;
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
    enum class Offer { kDirectSave, kAll, kNothingKnown };

    bool Begin();
    void CreateWindow(int rootX, int rootY);
    void Moved(int rootX, int rootY, Time time);
    void Released(int rootX, int rootY, Time time);
    void HandleClientMessage(XClientMessageEvent& event);
    void HandleStatus(bool accepted);
    // Leaves the target and enters it again with another offer, once the
    // position before is answered.
    void ChangeOffer(Offer offer);
    void EnterWith(Offer offer);
    // Whether the target's last status is its answer to the current offer.
    bool AnswerSettled() const;
    // Acts on the target's answer once it is settled, else asks again soon.
    void Advance();
    void AskAgainSoon();
    void Drop();
    void GiveUp();
    void SetFeedback(DragFeedback feedback);
    void HandleSelectionRequest(XSelectionRequestEvent& request);
    void HandleDirectSave(const XSelectionRequestEvent& request);
    void DirectSaveDone(const XSelectionRequestEvent& request, const std::string& path);
    // Writes the Direct Save property of the drag window: the name proposed
    // or the URI of the file written.
    void SetDirectSaveName(const std::string& text);
    void HandleFileRequest(const XSelectionRequestEvent& request);
    // Whether the request names a window of the target's client, and
    // whether it also has all else that shows it is the target's.
    bool NamesTargetsWindow(const XSelectionRequestEvent& request) const;
    bool FromTarget(const XSelectionRequestEvent& request) const;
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
    bool fEntered = false; // the current offer's XdndEnter has gone
    bool fChangingOffer = false; // between one offer's Leave and the next one's Enter
    bool fOfferWaiting = false; // changes to fNextOffer once the position is answered
    Offer fNextOffer = Offer::kAll;
    int fOfferStatuses = 0; // statuses heard since the current offer's Enter
    bigtime_t fOfferStart = 0;
    bool fTargetReading = false; // the target asked for data since its last status
    bool fTakesAnything = false; // accepted the type nobody knows
    bool fRefusedNothingKnown = false;
    bool fAskedDirectSaveAtRelease = false;
    int fOffersAfterRelease = 0;
    bool fPositionUnanswered = false;
    bool fPositionWaiting = false; // moved again while unanswered
    bool fAccepted = false;
    DragFeedback fFeedback = DragFeedback::kNoTarget;
    int fLastX = 0, fLastY = 0;
    Time fLastTime = CurrentTime;
    bool fReleased = false;
    bool fDropped = false;
    Time fReleaseTime = CurrentTime;
    int fTimer = 0; // the deadline of the release's decision, then of the finish
    int fAskTimer = 0;
    int fOfferTimer = 0;

    bool fDirectSaveTaken = false; // the one Direct Save file of the drop
    DragFile fFile; // for a URI or a path
};

} // namespace platform::x11

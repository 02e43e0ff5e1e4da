// The CLIPBOARD and PRIMARY selections, as UTF-8 text.
//
// Setting a selection makes the program its owner and keeps the text here,
// to answer other clients' SelectionRequest for UTF8_STRING, STRING (Latin-1),
// TEXT and TARGETS on the display thread. Reading a selection the program
// owns returns the text at once; reading another client's converts it to
// UTF8_STRING (then STRING) through the helper window and waits for the
// answer, so it must not be called on the display thread. SetText and Text
// may be called from any other thread; the state is guarded by fLock.
#pragma once

#include "display/Display.h"
#include "display/x11/X11Connection.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace platform::x11 {

using platform::Selection;

class Selections : public EventTarget {
public:
    explicit Selections(Connection& connection); // display thread
    ~Selections() override; // display thread

    void SetText(Selection which, const std::string& text);
    // The selection's text, at most maxBytes of it (only that much is read
    // from the server); false when nobody owns it, the owner offers no text
    // or does not answer within timeoutMs.
    bool Text(Selection which, std::string* text, size_t maxBytes, int timeoutMs = 2000);

    void HandleEvent(XEvent& event) override;

private:
    struct Owned {
        bool owned = false;
        std::string text;
    };
    Atom AtomOf(Selection which) const;
    Owned& OwnedOf(Atom selection);
    void AnswerRequest(XSelectionRequestEvent& request);
    bool WriteTarget(
        XSelectionRequestEvent& request, Atom target, Atom property, const std::string& text);
    void ReceiveNotify(XSelectionEvent& notify);

    Connection& fConnection;
    std::mutex fReadLock; // one reader at a time
    std::mutex fLock;
    std::condition_variable fAnswered;
    Owned fClipboard, fPrimary;

    // The one conversion in flight.
    bool fWaiting = false;
    bool fTriedString = false;
    bool fDone = false;
    bool fGotText = false;
    Atom fWaitingFor = 0;
    size_t fLimit = 0; // the bytes the reader wants at most
    std::string fReceived;
};

} // namespace platform::x11

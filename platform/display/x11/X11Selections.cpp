/*
 * Exchanges text with other X clients through the clipboard and the primary selection, as owner
 * and as reader. SetText stores the text and claims the selection, after which requests reaching
 * HandleEvent are answered from the stored copy. Text returns that copy while the selection is
 * ours; otherwise it asks the owner to convert and sleeps until ReceiveNotify delivers an answer
 * or the timeout passes. fLock guards the stored texts and the state of the pending read, while
 * fReadLock, taken first, admits one reader at a time.
 */
#include "display/x11/X11Selections.h"

#include "display/x11/X11Keys.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cassert>
#include <chrono>

namespace platform::x11 {

namespace {

// Latin-1 byte values are the code points themselves, so each byte converts alone; those from 0x80
// up grow to two bytes.
std::string Utf8FromLatin1(const unsigned char* bytes, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; i++)
        text += Utf8FromCodePoint(bytes[i]);
    return text;
}

// Latin-1 for STRING requests; characters it lacks become '?'.
std::string Latin1FromUtf8(const std::string& text)
{
    // The lead byte gives the sequence length and the top bits, and each further byte adds six.
    // The bytes c3 a9 give 3, then 3 << 6 | 0x29 = 0xe9, which fits Latin-1; e2 82 ac gives
    // 0x20ac, which becomes '?'.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint8 lead = uint8(text[i]);
        uint32 codePoint;
        size_t length;
        if (lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if ((lead & 0xe0) == 0xc0) {
            codePoint = lead & 0x1f;
            length = 2;
        } else if ((lead & 0xf0) == 0xe0) {
            codePoint = lead & 0x0f;
            length = 3;
        } else {
            codePoint = lead & 0x07;
            length = 4;
        }
        // A sequence cut off by the end of the text is shortened to the bytes there, so the loop
        // below never reads past the end.
        if (i + length > text.size())
            length = text.size() - i;
        for (size_t k = 1; k < length; k++)
            codePoint = (codePoint << 6) | (uint8(text[i + k]) & 0x3f);
        out += codePoint < 0x100 ? char(codePoint) : '?';
        i += length;
    }
    return out;
}

} // namespace

Selections::Selections(Connection& connection)
    : fConnection(connection)
{
    // Events of the helper window arrive in HandleEvent from here until the destructor unregisters
    // it.
    connection.Register(connection.HelperWindow(), this);
}

Selections::~Selections()
{
    fConnection.Unregister(fConnection.HelperWindow());
}

Atom Selections::AtomOf(Selection which) const
{
    return which == Selection::kClipboard ? fConnection.atoms().CLIPBOARD : XA_PRIMARY;
}

Selections::Owned& Selections::OwnedOf(Atom selection)
{
    // Every atom but PRIMARY maps to the clipboard, so a caller handed an atom by another client
    // must check it itself, as AnswerRequest does.
    return selection == XA_PRIMARY ? fPrimary : fClipboard;
}

void Selections::SetText(Selection which, const std::string& text)
{
    Atom selection = AtomOf(which);
    {
        // The guard must end before Call below: the function run there takes fLock itself when the
        // claim fails, and so do the event handlers.
        std::lock_guard<std::mutex> guard(fLock);
        Owned& owned = OwnedOf(selection);
        owned.owned = true;
        owned.text = text;
    }
    // Synchronous, so that a paste that follows (in any client) finds us.
    fConnection.Call([this, selection] {
        ::Display* display = fConnection.X();
        ::Window helper = fConnection.HelperWindow();
        XSetSelectionOwner(display, selection, helper, fConnection.LastEventTime());
        // The server ignores a claim with an outdated time without reporting an error, so only
        // asking for the owner shows whether it succeeded.
        if (XGetSelectionOwner(display, selection) != helper) {
            std::lock_guard<std::mutex> guard(fLock);
            OwnedOf(selection).owned = false;
        }
    });
}

bool Selections::Text(Selection which, std::string* text, size_t maxBytes, int timeoutMs)
{
    Atom selection = AtomOf(which);
    text->clear();
    {
        std::lock_guard<std::mutex> guard(fLock);
        const Owned& owned = OwnedOf(selection);
        // Our own text needs no round trip, so this path also works on the display thread, where
        // waiting would block the loop that brings the answer.
        if (owned.owned) {
            *text = owned.text.substr(0, maxBytes);
            return true;
        }
    }
    // The answer comes through the display thread's event loop.
    assert(!fConnection.InDisplayThread());
    if (fConnection.InDisplayThread())
        return false;

    std::lock_guard<std::mutex> oneReader(fReadLock);
    std::unique_lock<std::mutex> guard(fLock);
    // The state is reset before the request goes out, so an answer cannot meet leftovers of an
    // earlier read.
    fWaiting = true;
    fDone = false;
    fGotText = false;
    fTriedString = false;
    fWaitingFor = selection;
    fLimit = maxBytes;
    fReceived.clear();
    guard.unlock();
    fConnection.Post([this, selection] {
        XConvertSelection(fConnection.X(), selection, fConnection.atoms().UTF8_STRING,
            fConnection.atoms()._WHIRLIGRAM_SELECTION, fConnection.HelperWindow(),
            fConnection.LastEventTime());
    });
    guard.lock();
    // The wait releases fLock so that ReceiveNotify can fill in the result. An answer that came
    // before the lock was retaken is not missed, as fDone is tested before sleeping.
    fAnswered.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return fDone; });
    // From here on a late answer is discarded by ReceiveNotify.
    fWaiting = false;
    if (!fDone || !fGotText)
        return false;
    *text = fReceived;
    return true;
}

void Selections::HandleEvent(XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        AnswerRequest(event.xselectionrequest);
        break;
    case SelectionClear: {
        std::lock_guard<std::mutex> guard(fLock);
        Owned& owned = OwnedOf(event.xselectionclear.selection);
        // Another client has taken the selection; the next Text call asks that owner instead of
        // returning our old copy.
        owned.owned = false;
        owned.text.clear();
        break;
    }
    case SelectionNotify:
        ReceiveNotify(event.xselection);
        break;
    default:
        break;
    }
}

void Selections::AnswerRequest(XSelectionRequestEvent& request)
{
    std::string text;
    bool owned;
    {
        // The text is copied under the lock, so no X call below runs while holding it.
        std::lock_guard<std::mutex> guard(fLock);
        const Owned& selection = OwnedOf(request.selection);
        owned = selection.owned
            && (request.selection == XA_PRIMARY
                || request.selection == fConnection.atoms().CLIPBOARD);
        text = selection.text;
    }
    // Clients of the old protocol name no property: use the target's name.
    Atom property = request.property != None ? request.property : request.target;
    bool answered = owned && WriteTarget(request, request.target, property, text);

    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    // A property of None tells the requestor that the conversion was refused.
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    ErrorTrap trap(fConnection.X()); // the requestor may be gone already
    XSendEvent(fConnection.X(), request.requestor, False, NoEventMask, &reply);
}

bool Selections::WriteTarget(
    XSelectionRequestEvent& request, Atom target, Atom property, const std::string& text)
{
    const Atoms& atoms = fConnection.atoms();
    ::Display* display = fConnection.X();
    // Larger texts would need the incremental protocol; ours are short.
    long limit = XExtendedMaxRequestSize(display) ? XExtendedMaxRequestSize(display)
                                                  : XMaxRequestSize(display);
    // The limit counts units of four bytes, and 64 bytes stay free for the request's own fields:
    // 65535 units allow 262076 bytes of text. The Latin-1 form is never longer than the UTF-8 one,
    // so one check covers both.
    if (long(text.size()) > limit * 4 - 64)
        return false;
    ErrorTrap trap(display);
    if (target == atoms.TARGETS) {
        Atom targets[] = { atoms.TARGETS, atoms.UTF8_STRING, XA_STRING, atoms.TEXT };
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(targets), 4);
    } else if (target == atoms.UTF8_STRING || target == atoms.TEXT) {
        XChangeProperty(display, request.requestor, property, atoms.UTF8_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    } else if (target == XA_STRING) {
        std::string latin1 = Latin1FromUtf8(text);
        XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
    } else {
        return false;
    }
    // Waiting for the outcome here puts the property in place before AnswerRequest sends its
    // notification.
    return trap.Sync();
}

void Selections::ReceiveNotify(XSelectionEvent& notify)
{
    ::Display* display = fConnection.X();
    std::unique_lock<std::mutex> guard(fLock);
    // Answers after a timeout, repeated ones and those for the other selection must not touch the
    // current read; their property is still deleted so that it does not linger on the helper
    // window.
    if (!fWaiting || fDone || notify.selection != fWaitingFor) {
        if (notify.property != None)
            XDeleteProperty(display, fConnection.HelperWindow(), notify.property);
        return;
    }
    if (notify.property == None) {
        // The owner knows no UTF8_STRING: ask for Latin-1 once.
        if (!fTriedString) {
            fTriedString = true;
            XConvertSelection(display, notify.selection, XA_STRING,
                fConnection.atoms()._WHIRLIGRAM_SELECTION, fConnection.HelperWindow(), notify.time);
            return;
        }
        // STRING was refused too: waking the reader now spares it the rest of the timeout, and
        // fGotText, still false, makes Text fail.
        fDone = true;
        fAnswered.notify_all();
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only what the reader can use comes over the connection (the length is
    // in 32-bit units); the server drops the rest with the property. The
    // property is deleted by hand, as XGetWindowProperty deletes it only
    // when it has been read to its end.
    const long units = long(std::min<size_t>(fLimit / 4 + 1, 1 << 24));
    XGetWindowProperty(display, fConnection.HelperWindow(), notify.property, 0, units, False,
        AnyPropertyType, &type, &format, &count, &after, &data);
    XDeleteProperty(display, fConnection.HelperWindow(), notify.property);
    if (data && format == 8) {
        fGotText = true;
        count = std::min<unsigned long>(count, fLimit);
        if (type == fConnection.atoms().UTF8_STRING)
            fReceived.assign(reinterpret_cast<char*>(data), count);
        else if (type == XA_STRING)
            fReceived = Utf8FromLatin1(data, count).substr(0, fLimit);
        else
            fGotText = false;
        // INCR (a text too large for one property) is not read.
    }
    if (data)
        XFree(data);
    fDone = true;
    fAnswered.notify_all();
}

} // namespace platform::x11

// BInvoker: a message and the target it is sent to. Controls and menu items
// are invokers: when the user acts on them they send a copy of their message.
//
// The invoker owns its message: SetMessage() deletes the one it had. The
// target is kept as a messenger, so it may outlive the handler it names;
// sending to a gone target fails with the messenger's error. An invoker with
// no message sends nothing. Not locked itself: the object that embeds it
// (a control under its window's lock) guards it.
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker();
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes message over (null for none) and deletes the previous one.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage; }
    uint32 Command() const;

    // A handler that belongs to a looper, or a looper (its preferred
    // handler) when handler is null. B_BAD_VALUE when the handler has no
    // looper yet; the target is then left unset.
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const { return true; }
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const { return fMessenger; }
    // True once a target has been given; controls and menu items without
    // one send to their window.
    bool HasTarget() const { return fHasTarget; }

    // Sends a copy of message, or of the invoker's own message when message
    // is null. B_BAD_VALUE when there is nothing to send.
    virtual status_t Invoke(BMessage* message = nullptr);
    status_t InvokeNotify(BMessage* message, uint32 kind = 0);

protected:
    // Sends message to target, or to the invoker's target when target is
    // not valid.
    status_t SendTo(BMessage* message, const BMessenger& fallback);

private:
    BMessage* fMessage = nullptr;
    BMessenger fMessenger;
    bool fHasTarget = false;
};

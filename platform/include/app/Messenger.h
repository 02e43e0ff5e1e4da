// BMessenger: the address of a handler in its looper, or of a looper's
// preferred handler. It names both by tokens, so it can outlive them: once
// the looper is gone the messenger is no longer valid and sending through it
// fails with B_BAD_PORT_ID (B_BAD_HANDLER when only the handler is gone). A
// plain value: copy it freely, from any thread.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    BMessenger() = default;
    // Aims at handler in its looper (looper, when given, must be that
    // looper), or at looper's preferred handler when handler is null.
    BMessenger(
        const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    BMessenger(const BMessenger& other) = default;
    BMessenger& operator=(const BMessenger& other) = default;

    bool IsValid() const;
    bool IsTargetLocal() const { return true; }
    // The target handler (null when it is the preferred handler) and, in
    // looper, its looper; null pointers when the target is gone.
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    // Posts a copy of message (never blocks on the target's lock).
    status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
        bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(
        BMessage* message, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Synchronous: waits for the target's reply (B_NO_REPLY when the message
    // was deleted unanswered). Sending to the calling thread's own looper
    // would wait forever and fails with B_MESSAGE_TO_SELF.
    status_t SendMessage(BMessage* message, BMessage* reply,
        bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
        bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(uint32 command, BMessage* reply) const;

    bool operator==(const BMessenger& other) const
    {
        return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
    }
    bool operator!=(const BMessenger& other) const { return !(*this == other); }
    bool operator<(const BMessenger& other) const
    {
        return fLooperToken != other.fLooperToken ? fLooperToken < other.fLooperToken
                                                  : fHandlerToken < other.fHandlerToken;
    }

    // The layer's names for the target (for the message dump and the layer).
    int32 LooperToken() const { return fLooperToken; }
    int32 HandlerToken() const { return fHandlerToken; }
    static BMessenger FromTokens(int32 looperToken, int32 handlerToken);

    enum { kPreferredHandler = -2 };

private:
    int32 fLooperToken = -1;
    int32 fHandlerToken = -1; // kPreferredHandler for the preferred handler
};

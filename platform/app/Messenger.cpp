// BMessenger: resolving tokens through the looper registry, posting, and the
// synchronous send that waits for a reply.
#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include "app/LooperRecord.h"
#include "app/ReplySlot.h"

// A handler decides the looper: it must already belong to one, and a looper passed along with it
// serves as a cross-check, giving B_MISMATCHED_VALUES when it is another. A looper alone is
// addressed through kPreferredHandler. The tokens are assigned on success only, and the outcome is
// reported through result when that is not null.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        int32 looperToken = -1;
        status = platform::HandlerLooper(handler->Token(), &looperToken, nullptr);
        if (status == B_OK && looperToken < 0)
            status = B_BAD_HANDLER;
        if (status == B_OK && looper != nullptr && looper->Token() != looperToken)
            status = B_MISMATCHED_VALUES;
        if (status == B_OK) {
            fLooperToken = looperToken;
            fHandlerToken = handler->Token();
        }
    } else if (looper != nullptr) {
        if (platform::FindLooper(looper->Token(), nullptr)) {
            fLooperToken = looper->Token();
            fHandlerToken = kPreferredHandler;
        } else {
            status = B_BAD_VALUE;
        }
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr)
        *result = status;
}

// Nothing is looked up here, so the tokens may name a looper or handler that is gone. That shows
// when Resolve runs at the time of use.
BMessenger BMessenger::FromTokens(int32 looperToken, int32 handlerToken)
{
    BMessenger messenger;
    messenger.fLooperToken = looperToken;
    messenger.fHandlerToken = handlerToken;
    return messenger;
}

namespace {

// Finds the target's looper record; B_BAD_PORT_ID when the looper is gone,
// B_BAD_HANDLER when the handler is gone or has left the looper.
status_t Resolve(int32 looperToken, int32 handlerToken,
    std::shared_ptr<platform::LooperRecord>* record, BLooper** looper, BHandler** handler)
{
    if (looperToken < 0)
        return B_BAD_PORT_ID;
    *record = platform::FindLooper(looperToken, looper);
    if (!*record)
        return B_BAD_PORT_ID;
    // Cleared before the early return below: for a preferred target the caller gets a looper and a
    // null handler.
    if (handler != nullptr)
        *handler = nullptr;
    if (handlerToken == BMessenger::kPreferredHandler)
        return B_OK;
    int32 owner = -1;
    status_t status = platform::HandlerLooper(handlerToken, &owner, handler);
    // The handler may have moved since the messenger was made. With tokens 5 and 9, handler 9 now
    // in looper 7 gives owner 7, which is not 5, so B_BAD_HANDLER.
    if (status != B_OK || owner != looperToken)
        return B_BAD_HANDLER;
    return B_OK;
}

} // namespace

bool BMessenger::IsValid() const
{
    std::shared_ptr<platform::LooperRecord> record;
    BLooper* looper = nullptr;
    return Resolve(fLooperToken, fHandlerToken, &record, &looper, nullptr) == B_OK;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    std::shared_ptr<platform::LooperRecord> record;
    BLooper* foundLooper = nullptr;
    BHandler* handler = nullptr;
    // Resolve may store the looper before it fails on the handler, so both results are cleared and
    // no half-resolved target gets out.
    if (Resolve(fLooperToken, fHandlerToken, &record, &foundLooper, &handler) != B_OK) {
        foundLooper = nullptr;
        handler = nullptr;
    }
    if (looper != nullptr)
        *looper = foundLooper;
    return handler;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    std::shared_ptr<platform::LooperRecord> record;
    BLooper* looper = nullptr;
    status_t status = Resolve(fLooperToken, fHandlerToken, &record, &looper, nullptr);
    if (status != B_OK)
        return B_BAD_VALUE;
    // The local record is a shared reference and lasts for the whole wait, even if the registry
    // lets go of the looper meanwhile.
    return platform::AcquireLooperLock(record, looper, timeout);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
    BMessenger replyAddress;
    if (replyTo != nullptr)
        replyAddress = BMessenger(replyTo);
    return SendMessage(message, replyAddress, timeout);
}

namespace {

// The sends in this file all end here: the target is resolved, the message copied, the copy
// stamped with its delivery data and queued. The caller keeps its own message and may change or
// destroy it on return. A null slot means nobody waits for the reply; runnerToken is -1 unless a
// runner sends.
status_t Post(int32 looperToken, int32 handlerToken, const BMessage& message,
    const BMessenger& replyTo, std::shared_ptr<platform::ReplySlot> slot, int32 runnerToken = -1)
{
    platform::KillPoint();
    std::shared_ptr<platform::LooperRecord> record;
    BLooper* looper = nullptr;
    status_t status = Resolve(looperToken, handlerToken, &record, &looper, nullptr);
    if (status != B_OK)
        return status;
    auto copy = std::make_unique<BMessage>(message);
    BMessage::Delivery& delivery = copy->DeliveryInfo();
    // A preferred target has no handler token to pass on, so the looper's token stands in and
    // toPreferred tells the cases apart: looper 5 with kPreferredHandler gives 5 and true, handler
    // 9 gives 9 and false.
    delivery.targetToken
        = handlerToken == BMessenger::kPreferredHandler ? looperToken : handlerToken;
    delivery.toPreferred = handlerToken == BMessenger::kPreferredHandler;
    delivery.replyLooper = replyTo.LooperToken();
    delivery.replyHandler = replyTo.HandlerToken();
    // Taken from the message itself, while the other delivery fields come from this call's
    // arguments.
    delivery.isReply = message.DeliveryInfo().isReply;
    delivery.replySlot = std::move(slot);
    delivery.runnerToken = runnerToken;
    return platform::PostToLooper(record, std::move(copy));
}

} // namespace

namespace platform {

status_t SendFromRunner(
    const BMessenger& target, const BMessage& message, const BMessenger& replyTo, int32 runnerToken)
{
    return Post(
        target.LooperToken(), target.HandlerToken(), message, replyTo, nullptr, runnerToken);
}

} // namespace platform

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
    (void)timeout; // posting never blocks: the queue has no fixed capacity
    if (message == nullptr)
        return B_BAD_VALUE;
    return Post(fLooperToken, fHandlerToken, *message, replyTo, nullptr);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
    BMessage message(command);
    return SendMessage(&message, reply);
}

// Posts a copy that carries a reply slot, then sleeps until the slot is answered or replyTimeout
// passes. B_OK means that the slot was answered, which includes a copy deleted unanswered: reply
// then holds B_NO_REPLY.
status_t BMessenger::SendMessage(
    BMessage* message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
    (void)deliveryTimeout;
    if (message == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    {
        std::shared_ptr<platform::LooperRecord> record;
        BLooper* looper = nullptr;
        status_t status = Resolve(fLooperToken, fHandlerToken, &record, &looper, nullptr);
        if (status != B_OK)
            return status;
        // A looper's thread waiting here could not get to the message in its own queue, so it is
        // turned away before anything is posted.
        if (record->thread.load() == find_thread(nullptr))
            return B_MESSAGE_TO_SELF;
    }
    // Shared by this thread and the queued copy. After a timeout the copy still holds the slot, so
    // a late answer has somewhere to go.
    auto slot = std::make_shared<platform::ReplySlot>();
    status_t status = Post(fLooperToken, fHandlerToken, *message, BMessenger(), slot);
    if (status != B_OK)
        return status;
    std::unique_lock<std::mutex> lock(slot->mutex);
    // Answer sets done under the same mutex, so an answer given between Post and this wait is not
    // missed.
    if (slot->answered.WaitFor(
            lock, [&] { return slot->done; }, replyTimeout)
        != B_OK)
        return B_TIMED_OUT;
    *reply = *slot->reply;
    // Set after the assignment, which could otherwise overwrite the mark.
    reply->DeliveryInfo().isReply = true;
    return B_OK;
}

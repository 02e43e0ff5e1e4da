/*
 * Pairs an owned message with a messenger target and sends the one to the other. Invoke falls back
 * on the held message when given none, and SendTo on the caller's messenger when fHasTarget says
 * that no target was set. Both forms of SetTarget keep fMessenger and fHasTarget in step.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "kernel/KillPoint.h"

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message)
{
    if (handler != nullptr || looper != nullptr)
        BInvoker::SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message)
    , fMessenger(target)
    , fHasTarget(true)
{
}

BInvoker::~BInvoker()
{
    delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
    // Setting the message already held must not delete it, or fMessage would dangle.
    if (message != fMessage) {
        delete fMessage;
        fMessage = message;
    }
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    if (handler == nullptr && looper == nullptr) {
        fMessenger = BMessenger();
        fHasTarget = false;
        return B_OK;
    }
    status_t result = B_OK;
    // Built in a local first, so a failure leaves the old target and flag as they were.
    BMessenger messenger(handler, looper, &result);
    if (result != B_OK)
        return result;
    fMessenger = messenger;
    fHasTarget = true;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    fMessenger = messenger;
    fHasTarget = true;
    return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage* message)
{
    platform::KillPoint();
    if (message == nullptr)
        message = fMessage;
    if (message == nullptr)
        return B_BAD_VALUE;
    return fMessenger.SendMessage(message);
}

status_t BInvoker::InvokeNotify(BMessage* message, uint32)
{
    return Invoke(message);
}

status_t BInvoker::SendTo(BMessage* message, const BMessenger& fallback)
{
    platform::KillPoint();
    if (message == nullptr)
        return B_BAD_VALUE;
    // The flag alone decides: once a target is set, the fallback is not tried, even if sending
    // fails.
    const BMessenger& target = fHasTarget ? fMessenger : fallback;
    return target.SendMessage(message);
}

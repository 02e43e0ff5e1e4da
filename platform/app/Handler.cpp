/*
 * Gives each handler a token in the registry, a link to its looper and a place in a chain of
 * handlers. A message that reaches BHandler::MessageReceived() passes along the chain, and the
 * last handler answers a sender that still waits. SetLooper() keeps the object and the registry in
 * step, so a handler's looper can be found from its token alone.
 */
#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "app/LooperRecord.h"

BHandler::BHandler(const char* name)
    : fToken(platform::RegisterHandler(this))
{
    SetName(name);
}

BHandler::~BHandler()
{
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
    platform::UnregisterHandler(fToken);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (fNextHandler != nullptr && fNextHandler != this) {
        fNextHandler->MessageReceived(message);
        return;
    }
    if (message != nullptr && message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

void BHandler::SetName(const char* name)
{
    fHasName = name != nullptr;
    fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const
{
    return fHasName ? fName.c_str() : nullptr;
}

void BHandler::SetNextHandler(BHandler* handler)
{
    fNextHandler = handler;
}

bool BHandler::LockLooper()
{
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    BLooper* looper = fLooper;
    if (looper == nullptr)
        return B_BAD_VALUE;
    status_t status = looper->LockWithTimeout(timeout);
    if (status != B_OK)
        return status;
    // fLooper was read without the lock, so the handler may have changed loopers during the wait,
    // and this would then be the wrong lock.
    if (fLooper != looper) {
        looper->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper()
{
    if (fLooper != nullptr)
        fLooper->Unlock();
}

void BHandler::SetLooper(BLooper* looper)
{
    fLooper = looper;
    platform::SetHandlerLooper(fToken, looper != nullptr ? looper->Token() : -1);
}

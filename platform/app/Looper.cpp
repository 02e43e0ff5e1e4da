// BLooper: construction, posting, the message loop and quitting. The lock
// members are in LooperLock.cpp.
#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>

#include "app/LooperRecord.h"

#include <algorithm>

// BHandler's constructor has already drawn the token, which serves as the looper's token as well.
// The looper is the first entry in its own handler list, so handlers added later start at index 1.
// portCapacity has no effect, as the queue is a vector that grows.
BLooper::BLooper(const char* name, int32 priority, int32 portCapacity)
    : BHandler(name)
    , fRecord(std::make_shared<platform::LooperRecord>())
    , fPriority(priority)
{
    (void)portCapacity;
    fRecord->token = Token();
    platform::RegisterLooper(this, fRecord);
    SetLooper(this);
    fHandlers.push_back(this);
    // Constructed locked by its creator; Run() hands the lock over.
    platform::AcquireLooperLock(fRecord, this, B_INFINITE_TIMEOUT);
    {
        std::lock_guard<std::mutex> lock(fRecord->lockMutex);
        // Lets Run() in another thread release this lock for the creator, as long as it is the
        // only hold.
        fRecord->constructionHold = true;
    }
}

BLooper::~BLooper()
{
    // Mark the lock deleted before dropping our hold, so that no waiter can
    // take it in between: they all wake with B_BAD_VALUE.
    platform::UnregisterLooper(this);
    platform::CloseLooperLock(*fRecord);
    platform::ReleaseAllHolds(this);
    std::vector<std::unique_ptr<BMessage>> pending;
    {
        std::lock_guard<std::mutex> lock(fRecord->queueMutex);
        // Closing and emptying share one hold of queueMutex: a post either gets in before and is
        // swept up here, or sees closed and fails with B_BAD_PORT_ID.
        fRecord->closed = true;
        pending.swap(fRecord->queue);
    }
    pending.clear(); // deleting an unanswered message answers its waiting sender
    // The handlers are detached, not deleted.
    for (BHandler* handler : fHandlers) {
        if (handler != this)
            handler->SetLooper(nullptr);
    }
    fHandlers.clear();
    // Set directly, as UnregisterLooper() has already cleared the registry's side. ~BHandler()
    // runs next and must find no looper to leave.
    fLooper = nullptr;
}

// Posting

status_t BLooper::PostCopy(
    const BMessage& message, BHandler* target, bool toPreferred, BHandler* replyTo)
{
    platform::KillPoint();
    if (target != nullptr && target->Looper() != this)
        return B_MISMATCHED_VALUES;
    // The queue owns a copy, so the caller keeps its message and may reuse or delete it at once.
    auto copy = std::make_unique<BMessage>(message);
    BMessage::Delivery& delivery = copy->DeliveryInfo();
    delivery.targetToken = target != nullptr ? target->Token() : Token();
    // The preferred handler is only marked here and looked up at dispatch, so a change of it
    // affects messages already queued.
    delivery.toPreferred = toPreferred && target == nullptr;
    delivery.runnerToken = -1;
    delivery.isReply = false;
    if (replyTo != nullptr && replyTo->Looper() != nullptr) {
        delivery.replyLooper = replyTo->Looper()->Token();
        delivery.replyHandler = replyTo->Token();
    } else {
        delivery.replyLooper = -1;
        delivery.replyHandler = -1;
    }
    return platform::PostToLooper(fRecord, std::move(copy));
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    // Naming the looper as target keeps the message from the preferred handler; a null target in
    // the longer overloads asks for that handler.
    return PostCopy(message, this, false, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return PostCopy(*message, this, false, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* target, BHandler* replyTo)
{
    BMessage message(command);
    return PostCopy(message, target, true, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target, BHandler* replyTo)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return PostCopy(*message, target, true, replyTo);
}

// Dispatching

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Only a request addressed to the looper itself can end it; one sent to another handler is an
    // ordinary message.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

// Passes ownership to the caller. Outside a dispatch, or on a second call in the same one, it
// returns null.
BMessage* BLooper::DetachCurrentMessage()
{
    if (fCurrentMessage == nullptr)
        return nullptr;
    fCurrentDetached = true;
    BMessage* message = fCurrentMessage;
    fCurrentMessage = nullptr;
    return message;
}

void BLooper::AfterDispatch() { }

void BLooper::LoopEnding() { }

void BLooper::DispatchOne(std::unique_ptr<BMessage> message)
{
    const BMessage::Delivery& delivery = message->DeliveryInfo();
    // Handled before any handler sees it, so QuitRequested() is not asked: the thread that called
    // Quit() has already decided.
    if (message->what == platform::kQuitLooperCode && delivery.targetToken == Token()) {
        fQuitting = true;
        return;
    }
    if (delivery.runnerToken >= 0 && !platform::MessageRunnerAlive(delivery.runnerToken))
        return; // its runner was deleted while the copy waited
    BHandler* handler = nullptr;
    if (delivery.toPreferred)
        handler = fPreferred != nullptr ? fPreferred : this;
    else if (delivery.targetToken == Token())
        handler = this;
    else {
        // Compares tokens, not a stored pointer, so a target removed or deleted since the post is
        // simply not found.
        for (BHandler* candidate : fHandlers) {
            if (candidate->Token() == delivery.targetToken) {
                handler = candidate;
                break;
            }
        }
    }
    if (handler == nullptr)
        return; // the target left this looper

    fCurrentMessage = message.get();
    fCurrentDetached = false;
    DispatchMessage(message.get(), handler);
    AfterDispatch();
    fCurrentMessage = nullptr;
    // Only lets go of the pointer and does not read the message, which its new owner may have
    // deleted already.
    if (fCurrentDetached)
        static_cast<void>(message.release()); // now owned by whoever detached it
}

void BLooper::RunLoop()
{
    std::shared_ptr<platform::LooperRecord> record = fRecord;
    std::vector<std::unique_ptr<BMessage>> batch;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(record->queueMutex);
            record->queueFilled.WaitFor(lock, [&] { return !record->queue.empty(); });
            // Takes the whole queue in one step, so posting threads are not held up while the
            // batch is dispatched.
            batch.swap(record->queue);
        }
        for (size_t i = 0; i < batch.size(); i++) {
            Lock();
            DispatchOne(std::move(batch[i]));
            if (fQuitting) {
                // Keep what was not dispatched for whoever still reads the
                // queue (an application object outlives its loop).
                std::lock_guard<std::mutex> lock(record->queueMutex);
                // Goes in front of what arrived meanwhile: if A of the batch A, B, C ends the loop
                // and D was posted since, the queue becomes B, C, D.
                record->queue.insert(record->queue.begin(),
                    std::make_move_iterator(batch.begin() + i + 1),
                    std::make_move_iterator(batch.end()));
                // The lock stays held, so that ThreadEntry() calls LoopEnding() and deletes the
                // looper under it; the destructor releases it.
                return;
            }
            Unlock();
        }
        // Drops the moved-from null pointers, which the next swap would otherwise put into the
        // queue.
        batch.clear();
    }
}

int32 BLooper::ThreadEntry(void* data)
{
    BLooper* looper = static_cast<BLooper*>(data);
    looper->RunLoop();
    looper->LoopEnding();
    // A looper started by BLooper::Run() is deleted by its own thread, so it must come from new
    // and nobody else may delete it.
    delete looper;
    return B_OK;
}

// Handlers

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->Looper() == this)
        return;
    // A handler is in one looper at a time. Leaving the old one also cuts a next-handler link to
    // it, so the test below can link the handler to this looper; a link to some other handler is
    // kept.
    if (handler->Looper() != nullptr)
        handler->Looper()->RemoveHandler(handler);
    fHandlers.push_back(handler);
    handler->SetLooper(this);
    if (handler->NextHandler() == nullptr)
        handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this || handler->Looper() != this)
        return false;
    fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), handler), fHandlers.end());
    handler->SetLooper(nullptr);
    if (handler->NextHandler() == this)
        handler->SetNextHandler(nullptr);
    // DispatchOne() uses fPreferred without searching the list, so it must not outlive the
    // handler's membership.
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const
{
    return int32(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || index >= int32(fHandlers.size()))
        return nullptr;
    return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    return found == fHandlers.end() ? -1 : int32(found - fHandlers.begin());
}

// A handler of another looper counts as null: it clears the choice, and such messages go to the
// looper itself.
void BLooper::SetPreferredHandler(BHandler* handler)
{
    fPreferred = handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

// The loop

thread_id BLooper::Run()
{
    if (fRunCalled)
        return B_ALREADY_RUNNING;
    const char* name = Name() != nullptr ? Name() : "looper";
    // The new thread stays suspended until resume_thread(), so the flag, the thread id and the
    // lock are settled before it runs. If spawning fails nothing has changed, and Run() may be
    // called again.
    thread_id thread = spawn_thread(&BLooper::ThreadEntry, name, fPriority, this);
    if (thread < B_OK)
        return thread;
    fRunCalled = true;
    fRecord->thread.store(thread);
    if (IsLocked())
        Unlock();
    else
        platform::HandOverConstructionLock(*fRecord);
    resume_thread(thread);
    return thread;
}

thread_id BLooper::Thread() const
{
    return fRecord->thread.load();
}

// Three cases: a looper that never ran is deleted here, its own thread just sets a flag, and
// another thread posts the quit code and waits. In the first and last the looper may be gone on
// return, so the caller must not touch it.
void BLooper::Quit()
{
    if (!fRunCalled) {
        // LoopEnding() is called with the lock held, as it is after a loop.
        if (!IsLocked())
            Lock();
        LoopEnding();
        delete this;
        return;
    }
    const thread_id thread = fRecord->thread.load();
    if (find_thread(nullptr) == thread) {
        fQuitting = true; // the loop ends once this dispatch returns
        return;
    }
    // Locals hold the record and the thread id, because the looper's members cannot be read once
    // its thread may delete it.
    std::shared_ptr<platform::LooperRecord> record = fRecord;
    auto quit = std::make_unique<BMessage>(platform::kQuitLooperCode);
    quit->DeliveryInfo().targetToken = Token();
    if (platform::PostToLooper(record, std::move(quit)) != B_OK)
        return;
    // From here on the looper may be deleted at any moment.
    platform::ReleaseAllHolds(this);
    // The holds had to go first: the loop takes the lock even for the quit code, so waiting with
    // them would block both threads for good.
    wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested()
{
    return true;
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    return platform::FindLooperForThread(thread);
}

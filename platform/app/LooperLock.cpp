// The looper registry and the looper lock.
//
// Each thread keeps a short list of the looper locks it holds, with its
// depth in each. The owner's recursive Lock and Unlock only touch that list
// (no mutex, no registry), which keeps them cheap; a first acquisition looks
// the looper up in the registry and takes the record's mutex. When a thread
// started by spawn_thread ends (killed or not), the thread-end hook releases
// whatever is left in its list; RegisterLooper installs that hook.
#include "app/LooperRecord.h"
#include "kernel/Thread.h"

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

struct HeldLock {
    const BLooper* looper;
    std::shared_ptr<LooperRecord> record;
    int32 depth;
    thread_id self;
};

thread_local std::vector<HeldLock> tHeld;

struct HandlerEntry {
    BHandler* handler;
    int32 looperToken;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const BLooper*, std::shared_ptr<LooperRecord>> byAddress;
    std::unordered_map<int32, std::pair<BLooper*, std::shared_ptr<LooperRecord>>> byToken;
    std::unordered_map<int32, HandlerEntry> handlers;
    int32 nextToken = 1;
};

// Never destroyed: loopers may outlive static destruction at exit.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// The calling thread's hold on the looper, or null. A hold whose lock was
// handed over by Run() in another thread (see HandOverConstructionLock) is
// stale: it is dropped here.
HeldLock* FindHeld(const BLooper* looper)
{
    for (auto it = tHeld.begin(); it != tHeld.end(); ++it) {
        if (it->looper != looper)
            continue;
        if (it->record->owner.load(std::memory_order_relaxed) == it->self)
            return &*it;
        tHeld.erase(it);
        return nullptr;
    }
    return nullptr;
}

void ReleaseRecord(LooperRecord& record)
{
    {
        std::lock_guard<std::mutex> lock(record.lockMutex);
        record.owner.store(-1);
        record.count.store(0);
        record.constructionHold = false;
    }
    // Everyone wakes: a waiter that was killed or timed out must not swallow
    // the wake-up that another waiter needs.
    record.lockReleased.NotifyAll();
}

void ReleaseEverythingHeld()
{
    const thread_id self = find_thread(nullptr);
    // While the locks are still held, and still this thread's.
    for (size_t i = 0; i < tHeld.size(); i++) {
        LooperRecord& record = *tHeld[i].record;
        if (record.owner.load() == self && record.holderEnded != nullptr)
            record.holderEnded(record.holderEndedContext);
    }
    std::vector<HeldLock> held;
    held.swap(tHeld);
    for (HeldLock& entry : held) {
        if (entry.record->owner.load() == self)
            ReleaseRecord(*entry.record);
    }
}

} // namespace

void RegisterLooper(BLooper* looper, const std::shared_ptr<LooperRecord>& record)
{
    // A looper lock can only be held on a registered looper, so the first
    // registration (the application object's, or a lone looper's) is when
    // ending threads start to need releasing; installing again is harmless.
    SetThreadEndHook(&ReleaseEverythingHeld);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.byAddress[looper] = record;
    registry.byToken[record->token] = { looper, record };
    registry.handlers[record->token].looperToken = record->token;
}

void UnregisterLooper(BLooper* looper)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.byAddress.find(looper);
    if (found == registry.byAddress.end())
        return;
    const int32 token = found->second->token;
    registry.byAddress.erase(found);
    registry.byToken.erase(token);
    for (auto& [handlerToken, entry] : registry.handlers) {
        if (entry.looperToken == token)
            entry.looperToken = -1;
    }
}

std::shared_ptr<LooperRecord> FindLooper(const BLooper* looper)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.byAddress.find(looper);
    return found == registry.byAddress.end() ? nullptr : found->second;
}

std::shared_ptr<LooperRecord> FindLooper(int32 token, BLooper** looper)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.byToken.find(token);
    if (found == registry.byToken.end()) {
        if (looper != nullptr)
            *looper = nullptr;
        return nullptr;
    }
    if (looper != nullptr)
        *looper = found->second.first;
    return found->second.second;
}

BLooper* FindLooperForThread(thread_id thread)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto& [token, entry] : registry.byToken) {
        if (entry.second->thread.load() == thread)
            return entry.first;
    }
    return nullptr;
}

int32 RegisterHandler(BHandler* handler)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const int32 token = registry.nextToken++;
    registry.handlers[token] = { handler, -1 };
    return token;
}

void UnregisterHandler(int32 token)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.handlers.erase(token);
}

void SetHandlerLooper(int32 handlerToken, int32 looperToken)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.handlers.find(handlerToken);
    if (found != registry.handlers.end())
        found->second.looperToken = looperToken;
}

status_t HandlerLooper(int32 handlerToken, int32* looperToken, BHandler** handler)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.handlers.find(handlerToken);
    if (found == registry.handlers.end())
        return B_BAD_HANDLER;
    if (looperToken != nullptr)
        *looperToken = found->second.looperToken;
    if (handler != nullptr)
        *handler = found->second.handler;
    return B_OK;
}

status_t AcquireLooperLock(
    const std::shared_ptr<LooperRecord>& record, const BLooper* looper, bigtime_t timeout)
{
    KillPoint();
    if (HeldLock* held = FindHeld(looper)) {
        held->depth++;
        record->count.fetch_add(1, std::memory_order_relaxed);
        return B_OK;
    }
    const thread_id self = find_thread(nullptr);
    std::unique_lock<std::mutex> lock(record->lockMutex);
    const status_t status = record->lockReleased.WaitFor(
        lock, [&] { return record->deleted || record->owner.load() < 0; }, timeout);
    if (record->deleted) {
        return B_BAD_VALUE;
    }
    if (status != B_OK)
        return B_TIMED_OUT;
    // A thread killed while it waited ends here without taking the lock.
    KillPoint();
    record->owner.store(self);
    record->count.store(1);
    lock.unlock();
    tHeld.push_back({ looper, record, 1, self });
    return B_OK;
}

bool HandOverConstructionLock(LooperRecord& record)
{
    {
        std::lock_guard<std::mutex> lock(record.lockMutex);
        if (!record.constructionHold || record.count.load() != 1)
            return false;
        record.owner.store(-1);
        record.count.store(0);
        record.constructionHold = false;
    }
    record.lockReleased.NotifyAll();
    return true;
}

bool ReleaseLooperLock(const BLooper* looper)
{
    for (auto it = tHeld.begin(); it != tHeld.end(); ++it) {
        if (it->looper != looper)
            continue;
        if (--it->depth > 0) {
            it->record->count.fetch_sub(1, std::memory_order_relaxed);
            return true;
        }
        std::shared_ptr<LooperRecord> record = std::move(it->record);
        tHeld.erase(it);
        ReleaseRecord(*record);
        return true;
    }
    return false;
}

void ReleaseAllHolds(const BLooper* looper)
{
    for (auto it = tHeld.begin(); it != tHeld.end(); ++it) {
        if (it->looper != looper)
            continue;
        std::shared_ptr<LooperRecord> record = std::move(it->record);
        tHeld.erase(it);
        ReleaseRecord(*record);
        return;
    }
}

void SetLockHolderEndedHook(const BLooper* looper, void (*hook)(void*), void* context)
{
    if (std::shared_ptr<LooperRecord> record = FindLooper(looper)) {
        record->holderEnded = hook;
        record->holderEndedContext = context;
    }
}

void CloseLooperLock(LooperRecord& record)
{
    {
        std::lock_guard<std::mutex> lock(record.lockMutex);
        record.deleted = true;
        record.owner.store(-1);
        record.count.store(0);
    }
    record.lockReleased.NotifyAll();
}

// The record is held by value: the looper may go while the post finishes.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the copy is the point
status_t PostToLooper(std::shared_ptr<LooperRecord> record, std::unique_ptr<BMessage> message)
{
    PostingGuard guard;
    if (!guard.Allowed())
        return B_INTERRUPTED;
    {
        std::lock_guard<std::mutex> lock(record->queueMutex);
        if (record->closed)
            return B_BAD_PORT_ID;
        record->queue.push_back(std::move(message));
    }
    record->queueFilled.NotifyOne();
    return B_OK;
}

} // namespace platform

// The lock members of BLooper live here, beside the thread's list of holds.

bool BLooper::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    platform::KillPoint();
    if (platform::HeldLock* held = platform::FindHeld(this)) {
        held->depth++;
        held->record->count.fetch_add(1, std::memory_order_relaxed);
        return B_OK;
    }
    std::shared_ptr<platform::LooperRecord> record = platform::FindLooper(this);
    if (!record)
        return B_BAD_VALUE;
    return platform::AcquireLooperLock(record, this, timeout);
}

void BLooper::Unlock()
{
    platform::ReleaseLooperLock(this);
}

bool BLooper::IsLocked() const
{
    return platform::FindHeld(this) != nullptr;
}

thread_id BLooper::LockingThread() const
{
    return fRecord->owner.load();
}

int32 BLooper::CountLocks() const
{
    return fRecord->count.load();
}

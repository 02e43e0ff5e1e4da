// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The shared state behind a looper: its lock and its queue. The looper holds
// the record, and so do the registry (while the looper lives), every thread
// that holds or waits for its lock, and every messenger's send in progress;
// so the lock and the queue outlive the looper and fail cleanly once it is
// gone instead of touching freed memory.
//
// The registry maps live loopers by address and by token, and every handler
// by token to the looper it belongs to. One mutex guards it.
#pragma once

#include <Looper.h>
#include <Messenger.h>

#include "kernel/KillPoint.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct LooperRecord {
    int32 token = -1;

    // The lock. owner and count change only with lockMutex held; they are
    // atomic so that LockingThread() and CountLocks() may read them freely.
    std::mutex lockMutex;
    WaitCondition lockReleased;
    std::atomic<thread_id> owner { -1 };
    std::atomic<int32> count { 0 };
    bool deleted = false; // guarded by lockMutex
    // The creator's lock from construction, not yet released (lockMutex).
    bool constructionHold = false;
    // Called on a thread that ends (killed, most often) while it holds the
    // lock, before the lock is let go: a bitmap's painter puts what that
    // thread drew into the pixels, so nothing of it is left to be drawn by
    // whoever takes the lock next. Set once, before other threads use the
    // lock.
    void (*holderEnded)(void* context) = nullptr;
    void* holderEndedContext = nullptr;

    // The queue, locked only to push or to swap it out.
    std::mutex queueMutex;
    WaitCondition queueFilled;
    std::vector<std::unique_ptr<BMessage>> queue;
    bool closed = false;

    std::atomic<thread_id> thread { -1 };
};

// The code of the message that Quit() from another thread posts.
constexpr uint32 kQuitLooperCode = '_QIT';

// Registry
void RegisterLooper(BLooper* looper, const std::shared_ptr<LooperRecord>& record);
void UnregisterLooper(BLooper* looper);
std::shared_ptr<LooperRecord> FindLooper(const BLooper* looper);
// The record and the looper of a token; looper is null when it is gone.
std::shared_ptr<LooperRecord> FindLooper(int32 token, BLooper** looper);
BLooper* FindLooperForThread(thread_id thread);

int32 RegisterHandler(BHandler* handler);
void UnregisterHandler(int32 token);
void SetHandlerLooper(int32 handlerToken, int32 looperToken);
// The looper token of a handler (-1 when it has none); B_BAD_HANDLER when the
// handler is gone.
status_t HandlerLooper(int32 handlerToken, int32* looperToken, BHandler** handler);

// Lock
status_t AcquireLooperLock(
    const std::shared_ptr<LooperRecord>& record, const BLooper* looper, bigtime_t timeout);
// Releases one hold of the calling thread; false when it holds none.
bool ReleaseLooperLock(const BLooper* looper);
// Drops every hold of the calling thread on the looper (Quit from another
// thread, and the looper's deletion).
void ReleaseAllHolds(const BLooper* looper);
// Run() called by a thread that does not hold the lock: releases the
// creator's construction lock when that is the only hold, so that a looper
// made in one thread can be started from another. False otherwise.
bool HandOverConstructionLock(LooperRecord& record);
// Sets what runs when a thread ends holding the looper's lock (see
// LooperRecord::holderEnded).
void SetLockHolderEndedHook(const BLooper* looper, void (*hook)(void*), void* context);
// Marks the lock of a looper being deleted and wakes every waiter.
void CloseLooperLock(LooperRecord& record);

// Queue: B_BAD_PORT_ID once the looper is gone.
status_t PostToLooper(std::shared_ptr<LooperRecord> record, std::unique_ptr<BMessage> message);

// Runners: the timer's send, which marks the copy with the runner's token,
// and whether the runner that sent a copy still exists.
status_t SendFromRunner(const BMessenger& target, const BMessage& message,
    const BMessenger& replyTo, int32 runnerToken);
bool MessageRunnerAlive(int32 token);

} // namespace platform

// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// Deferred thread killing, seen from the code of the layer.
//
// kill_thread() only marks a thread. The marked thread ends the next time it
// passes a kill point: every layer entry that may block or that touches
// shared state (taking a lock, posting, drawing, setting a control, waiting)
// calls KillPoint() first. Ending means throwing ThreadKilled, which is not
// derived from std::exception so that ordinary catch clauses let it pass; it
// unwinds to the thread's entry, RAII guards in layer code release what they
// hold on the way, and the thread's trampoline then releases every looper
// lock the thread still holds. Never catch it with catch (...) without
// rethrowing.
//
// KillPoint() costs one thread-local load and one relaxed atomic load. While
// a killed thread is already unwinding (destructors calling the layer), kill
// points and waits do nothing special. But a kill point reached from a
// destructor that runs normally, or from a noexcept function, would throw
// where throwing ends the process: keep kill points out of unlocking,
// flushing on unlock and every other path that destructors take.
// BLooper::Unlock() is not a kill point for this reason. A destructor that
// must call functions with kill points opens a KillPointsDeferred scope.

//
// Every blocking wait in the layer goes through WaitCondition, which wakes up
// when the waiting thread is killed and ends it.
#pragma once

#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {

// Thrown to end a killed thread; caught only by the thread trampoline.
struct ThreadKilled { };

// Points at the kill mark of the calling thread's record; threads the layer
// did not start point at a mark that is never set.
extern __thread const std::atomic<bool>* tKillMark;

// Ends the calling thread unless it is already unwinding.
void EndKilledThread();

inline bool IsMarkedForKill()
{
    return tKillMark->load(std::memory_order_relaxed);
}

inline void KillPoint()
{
    if (tKillMark->load(std::memory_order_relaxed)) [[unlikely]]
        EndKilledThread();
}

// While one of these lives, kill points do not end the calling thread and
// waits are not cut short by a kill; the thread ends at its first kill point
// after the outermost scope closes. For destructors and teardown paths.
class KillPointsDeferred {
public:
    KillPointsDeferred();
    ~KillPointsDeferred();
    KillPointsDeferred(const KillPointsDeferred&) = delete;
    KillPointsDeferred& operator=(const KillPointsDeferred&) = delete;
};

// A condition variable whose waits wake up and end the thread when it is
// killed. Use it like std::condition_variable with a std::mutex held through
// a std::unique_lock; loop on your own condition, since Wait may return
// early (a notification for another waiter, a spurious wake-up).
class WaitCondition {
public:
    // Waits until notified or until the absolute deadline (system_time()
    // microseconds). Returns B_OK when woken, B_TIMED_OUT when the deadline
    // has passed. A killed thread ends here (the lock is held again while it
    // unwinds, and the unique_lock releases it).
    status_t WaitUntil(std::unique_lock<std::mutex>& lock, bigtime_t deadline = B_INFINITE_TIMEOUT);

    // Waits until done() is true: B_OK, or B_TIMED_OUT when it is still
    // false after timeout microseconds (B_INFINITE_TIMEOUT: no limit).
    template<typename Predicate>
    status_t WaitFor(
        std::unique_lock<std::mutex>& lock, Predicate done, bigtime_t timeout = B_INFINITE_TIMEOUT);

    void NotifyOne() { fCondition.notify_one(); }
    void NotifyAll() { fCondition.notify_all(); }

private:
    std::condition_variable fCondition;
};

// Held around every post of a message. kill_thread() takes the same guard
// to mark the thread, so once kill_thread() has returned, the killed thread
// posts nothing more: constructing the guard ends a marked thread, and while
// it is already unwinding Allowed() is false and the post must be dropped.
class PostingGuard {
public:
    PostingGuard();
    ~PostingGuard();
    PostingGuard(const PostingGuard&) = delete;
    PostingGuard& operator=(const PostingGuard&) = delete;
    bool Allowed() const { return fAllowed; }

private:
    std::mutex* fMutex = nullptr;
    bool fAllowed = true;
};

// Adds timeout microseconds to now, saturating at B_INFINITE_TIMEOUT.
bigtime_t DeadlineAfter(bigtime_t timeout);

template<typename Predicate>
status_t WaitCondition::WaitFor(
    std::unique_lock<std::mutex>& lock, Predicate done, bigtime_t timeout)
{
    const bigtime_t deadline = DeadlineAfter(timeout);
    while (!done()) {
        if (WaitUntil(lock, deadline) == B_TIMED_OUT)
            return done() ? B_OK : B_TIMED_OUT;
    }
    return B_OK;
}

} // namespace platform

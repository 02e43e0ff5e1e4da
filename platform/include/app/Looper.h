// BLooper: a thread with a message queue. Messages posted to a looper wait in
// its queue and are dispatched, one at a time and in order, in the looper's
// thread with the looper locked. BWindow derives from it.
//
// Lifetime. A looper is constructed locked by the constructing thread, as on
// the platform, so that its creator can set it up; Run() hands that lock
// over (unlocks it once) and starts the thread. When Run() is called by a
// thread that does not hold the lock while the creator still holds only its
// construction lock (a panel made at start-up and first shown from a
// window's thread), that lock is handed over all the same. A looper that is
// never run must be unlocked by its creator when it is ready to be locked by
// others (an offscreen bitmap's looper, for instance). Quit() ends the
// looper and deletes it: called in the looper's thread it takes effect when
// the current message's dispatch returns; called from another thread
// (holding the lock) it posts the quit, releases the caller's hold on the
// lock and waits until the looper's thread has deleted the looper and ended.
// A looper that was never run is deleted by Quit() directly.
//
// Lock. Recursive, owned by one thread, with a timeout. Lock is a kill point
// (a killed thread ends there instead of waiting); Unlock is not, so that it
// is safe in destructors. Locking a looper that has been deleted fails
// (false, or B_BAD_VALUE) without touching freed memory: the lock lives in a
// shared record that outlives the looper, found through a registry of live
// loopers by address, and threads waiting for it wake with the error when
// the looper goes. (The call itself is still a member call on a freed
// object, which the undefined-behaviour sanitizer's vptr check reports; a
// caller that does this on purpose keeps that check out of the call with
// __attribute__((no_sanitize("vptr"))).) Lock and Unlock by the owner are
// cheap.
//
// Queue. Locked only to push a message or to swap the queue out; messages
// are dispatched with the queue unlocked, so any thread may post at any time
// (PostMessage copies the message and never blocks on the looper's lock).
#pragma once

#include <Handler.h>
#include <Message.h>
#include <OS.h>

#include <memory>
#include <vector>

namespace platform {
struct LooperRecord;
}

enum { B_LOOPER_PORT_DEFAULT_CAPACITY = 200 };

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BLooper() override;

    // Posting. The message is copied; target null means the looper itself
    // for the one-argument forms and the preferred handler otherwise.
    // B_MISMATCHED_VALUES when target belongs to another looper.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* target, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* target, BHandler* replyTo = nullptr);

    // Dispatching, in the looper's thread with the lock held. The default
    // DispatchMessage answers B_QUIT_REQUESTED aimed at the looper by asking
    // QuitRequested() and quitting when it agrees, and hands everything else
    // to handler->MessageReceived().
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;
    BMessage* CurrentMessage() const { return fCurrentMessage; }
    BMessage* DetachCurrentMessage();

    // Handlers
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;
    BHandler* PreferredHandler() const { return fPreferred; }
    void SetPreferredHandler(BHandler* handler);

    // Loop
    virtual thread_id Run();
    virtual void Quit();
    virtual bool QuitRequested();
    thread_id Thread() const;

    // Locking
    bool Lock();
    void Unlock();
    status_t LockWithTimeout(bigtime_t timeout);
    bool IsLocked() const; // by the calling thread
    thread_id LockingThread() const;
    int32 CountLocks() const;

    // The looper that runs in the calling thread, or null.
    static BLooper* LooperForThread(thread_id thread);

protected:
    // Called in the looper's thread after each dispatched message, with the
    // lock still held (a window sends its dirty areas to the screen here).
    virtual void AfterDispatch();
    // Called once with the lock held just before Quit() deletes the looper:
    // in the looper's thread when it runs, else in the thread calling Quit().
    virtual void LoopEnding();

private:
    friend class BApplication;
    friend class BMessenger;
    friend class BHandler;

    static int32 ThreadEntry(void* looper);
    // Dispatches messages until Quit() is asked for; returns with the lock
    // held.
    void RunLoop();
    void DispatchOne(std::unique_ptr<BMessage> message);
    status_t PostCopy(
        const BMessage& message, BHandler* target, bool toPreferred, BHandler* replyTo);

    std::shared_ptr<platform::LooperRecord> fRecord;
    std::vector<BHandler*> fHandlers;
    BHandler* fPreferred = nullptr;
    BMessage* fCurrentMessage = nullptr;
    bool fCurrentDetached = false;
    bool fQuitting = false;
    bool fRunCalled = false;
    int32 fPriority;
};

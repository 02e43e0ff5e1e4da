// Loopers: dispatch in the looper's thread, the lock, quitting, and locking
// a looper that is gone.
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Messenger.h>

#include <thread>

namespace {

// Carries one lock attempt to TryLock and its outcome back to the test. Result starts at 1, which
// is neither B_OK nor one of the negative error codes, so a test can tell an attempt that is still
// waiting from one that has ended. The thread only gets a pointer, so the struct must stay alive
// until the thread has been waited for.
struct LockAttempt {
    BLooper* looper;
    bigtime_t timeout;
    std::atomic<status_t> result { 1 };
    std::atomic<bigtime_t> took { 0 };
};

// It may find the looper already deleted (see LockGoneLooper below).
__attribute__((no_sanitize("vptr"))) int32 TryLock(void* data)
{
    auto* attempt = static_cast<LockAttempt*>(data);
    const bigtime_t start = system_time();
    status_t result = attempt->looper->LockWithTimeout(attempt->timeout);
    // The time is stored before the result, so whoever sees a final result also finds the time
    // that belongs to it.
    attempt->took.store(system_time() - start);
    attempt->result.store(result);
    // Only a successful attempt owns the lock. After a timeout it still belongs to another thread,
    // and after B_BAD_VALUE the looper may be freed, so it must not be touched again.
    if (result == B_OK)
        attempt->looper->Unlock();
    return 0;
}

// Locking a deleted looper through its pointer is what the layer allows, but
// it is a member call on a freed object, whose dynamic type the undefined
// behaviour checker would read; keep that check out of this one call.
__attribute__((no_sanitize("vptr"))) status_t LockGoneLooper(BLooper* looper, bigtime_t timeout)
{
    return looper->LockWithTimeout(timeout);
}

thread_id StartTryLock(LockAttempt& attempt)
{
    // A spawned thread stays suspended until resume_thread, so the attempt is complete before
    // TryLock reads it. The caller must wait for the returned thread.
    thread_id thread = spawn_thread(TryLock, "try lock", B_NORMAL_PRIORITY, &attempt);
    resume_thread(thread);
    return thread;
}

} // namespace

// Numbers 20 messages from 0 to 19 and compares each number with the position at which the looper
// recorded it, so a swapped or lost message shows up as a mismatch.
TEST(Looper, DispatchesInOrderInItsThreadWithTheLockHeld)
{
    RunningLooper running;
    for (int32 i = 0; i < 20; i++) {
        BMessage message('seqn');
        message.AddInt32("seq", i);
        ASSERT_EQ(running.looper->PostMessage(&message), B_OK);
    }
    ASSERT_TRUE(running.record->WaitFor(20));
    // Once we hold the lock, the last dispatch and its after-dispatch call are done.
    ASSERT_TRUE(running.looper->Lock());
    running.looper->Unlock();
    // The record has its own mutex, apart from the looper's lock. It is held here because the list
    // is read directly rather than through Count or WaitFor.
    std::lock_guard<std::mutex> lock(running.record->mutex);
    for (int32 i = 0; i < 20; i++) {
        const Received& received = running.record->messages[i];
        EXPECT_EQ(received.sequence, i);
        EXPECT_EQ(received.thread, running.looper->Thread());
        EXPECT_TRUE(received.locked);
    }
    EXPECT_EQ(running.record->afterDispatch, 20);
}

TEST(Looper, MessagesPostedBeforeRunWaitInTheQueue)
{
    // The looper deletes itself when it quits. The record is shared so that the test can still
    // read it afterwards.
    auto record = std::make_shared<Record>();
    auto* looper = new RecordingLooper(record);
    EXPECT_TRUE(looper->IsLocked()); // constructed locked by its creator
    looper->PostMessage('earl');
    // 20 ms in which a wrong early dispatch would show up. The count must still be 0, as no thread
    // serves the queue yet.
    snooze(20'000);
    EXPECT_EQ(record->Count(), 0u);
    looper->Run();
    EXPECT_FALSE(looper->IsLocked()); // Run hands the lock over
    ASSERT_TRUE(record->WaitFor(1));
    // Quit is called with the looper locked, so the test takes the lock back after Run gave it
    // away.
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(record->WaitDeleted());
}

TEST(Looper, StartedFromAnotherThreadGetsTheCreatorsLock)
{
    // Made here, shown from another thread (a panel made at start-up and
    // shown from a window's thread): the construction lock moves on.
    auto record = std::make_shared<Record>();
    auto* looper = new RecordingLooper(record);
    looper->PostMessage('made');
    thread_id starter = spawn_thread(
        [](void* data) -> int32 {
            static_cast<BLooper*>(data)->Run();
            return 0;
        },
        "starter", B_NORMAL_PRIORITY, looper);
    resume_thread(starter);
    // Once the starter has ended, a lock left in its name could never be released. The checks
    // below therefore need Run to have passed the lock on.
    wait_for_thread(starter, nullptr);
    EXPECT_TRUE(record->WaitFor(1));
    EXPECT_FALSE(looper->IsLocked());
    ASSERT_TRUE(looper->Lock());
    // Exactly one level, the one just taken. A count of 2 would mean that the construction lock
    // had been left behind under the new owner.
    EXPECT_EQ(looper->CountLocks(), 1);
    looper->Quit();
    EXPECT_TRUE(record->WaitDeleted());
}

TEST(LooperLock, IsRecursiveForItsOwner)
{
    RunningLooper running;
    BLooper* looper = running.looper;
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    // A timeout of 0 is enough here, because the owner goes one level deeper without waiting.
    EXPECT_EQ(looper->LockWithTimeout(0), B_OK);
    EXPECT_EQ(looper->CountLocks(), 3);
    EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
    // Three levels were taken, so two unlocks leave one and the looper stays locked. Only the
    // third frees it and resets the locking thread to -1.
    looper->Unlock();
    looper->Unlock();
    EXPECT_TRUE(looper->IsLocked());
    looper->Unlock();
    EXPECT_FALSE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), -1);
}

TEST(LooperLock, ExcludesOthersAndTimesOutOnTime)
{
    RunningLooper running;
    ASSERT_TRUE(running.looper->Lock());
    // Times are in microseconds, so this attempt gives up after 0.1 s. It has to run in another
    // thread, since the owner's own attempt would succeed at once.
    LockAttempt attempt { running.looper, 100'000 };
    thread_id thread = StartTryLock(attempt);
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(attempt.result.load(), B_TIMED_OUT);
    EXPECT_GE(attempt.took.load(), 100'000);
    // The lower bound is strict, as a timeout must not end early. The upper one of 5 s only
    // catches a hang and leaves room for a busy machine.
    EXPECT_LT(attempt.took.load(), 5'000'000);

    LockAttempt patient { running.looper, B_INFINITE_TIMEOUT };
    thread = StartTryLock(patient);
    snooze(50'000);
    EXPECT_EQ(patient.result.load(), 1); // still waiting
    // The release must wake the waiting thread, or the wait below would never return.
    running.looper->Unlock();
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(patient.result.load(), B_OK);
}

TEST(LooperLock, OfADeletedLooperFailsAndWakesWaiters)
{
    // The looper quits itself while it holds its lock and a thread waits for it.
    class SlowQuitter : public RecordingLooper {
    public:
        using RecordingLooper::RecordingLooper;
        void MessageReceived(BMessage* message) override
        {
            // Recording comes first, so the test's WaitFor(1) returns while this thread still
            // holds the lock. The 150 ms pause leaves the test time to start its waiter before
            // Quit deletes the looper.
            RecordingLooper::MessageReceived(message);
            snooze(150'000);
            Quit();
        }
    };
    auto record = std::make_shared<Record>();
    auto* looper = new SlowQuitter(record);
    looper->Run();
    looper->PostMessage('slow');
    ASSERT_TRUE(record->WaitFor(1));
    // With an infinite timeout only the looper's deletion can end this wait. B_BAD_VALUE shows
    // that the waiter was woken and did not get the lock of a dead looper.
    LockAttempt waiter { looper, B_INFINITE_TIMEOUT };
    thread_id thread = StartTryLock(waiter);
    ASSERT_TRUE(record->WaitDeleted());
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(waiter.result.load(), B_BAD_VALUE);

    const bigtime_t start = system_time();
    EXPECT_EQ(LockGoneLooper(looper, B_INFINITE_TIMEOUT), B_BAD_VALUE);
    // The timeouts are infinite and 30 s, yet both calls together must take less than 1 s. A
    // deleted looper is thus recognised at once and the timeout is not waited out.
    EXPECT_EQ(LockGoneLooper(looper, 30'000'000), B_BAD_VALUE);
    EXPECT_LT(system_time() - start, 1'000'000);
}

TEST(Looper, QuitFromAnotherThreadReturnsOnceTheLooperIsGone)
{
    auto record = std::make_shared<Record>();
    auto* looper = new RecordingLooper(record);
    looper->Run();
    // Read before Quit, because the looper can no longer be asked for its thread afterwards.
    const thread_id thread = looper->Thread();
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    // A wait of 0 ms gives no time to catch up, so the deletion must already have happened when
    // Quit returns.
    EXPECT_TRUE(record->WaitDeleted(std::chrono::milliseconds(0)));
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID); // its thread has ended too
}

TEST(Looper, QuitInItsOwnThreadDeletesItAfterTheMessage)
{
    class SelfQuitter : public RecordingLooper {
    public:
        using RecordingLooper::RecordingLooper;
        void MessageReceived(BMessage* message) override
        {
            RecordingLooper::MessageReceived(message);
            if (message->what == 'quit')
                Quit();
        }
    };
    auto record = std::make_shared<Record>();
    auto* looper = new SelfQuitter(record);
    // Made while the looper surely exists. Posting through the raw pointer after 'quit' could
    // touch freed memory, whereas a messenger reports an error.
    BMessenger messenger(looper);
    looper->Run();
    messenger.SendMessage('quit');
    // The result is left unchecked because both outcomes are right: the send fails if the looper
    // is gone, or the message is queued and never dispatched.
    messenger.SendMessage('late'); // the looper may be gone already
    EXPECT_TRUE(record->WaitDeleted());
    EXPECT_EQ(record->Count(), 1u); // nothing after the quit is dispatched
}

TEST(Looper, QuitRequestedIsAskedByQuitRequests)
{
    class Refuser : public RecordingLooper {
    public:
        using RecordingLooper::RecordingLooper;
        // Atomic, because the test thread sets it while the looper's thread reads it in
        // QuitRequested.
        std::atomic<bool> agree { false };
        bool QuitRequested() override { return agree.load(); }
    };
    auto record = std::make_shared<Record>();
    auto* looper = new Refuser(record);
    looper->Run();
    looper->PostMessage(B_QUIT_REQUESTED);
    // Queued behind the refused request, so its dispatch shows that the looper lived on after
    // saying no.
    looper->PostMessage('next');
    ASSERT_TRUE(record->WaitFor(1));
    EXPECT_FALSE(record->deleted);
    looper->agree = true;
    looper->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(record->WaitDeleted());
}

TEST(Looper, QuitWithoutRunDeletesAtOnce)
{
    auto record = std::make_shared<Record>();
    auto* looper = new RecordingLooper(record);
    // Without Run there is no looper thread to end. The creator still holds the construction lock,
    // so Quit can delete the looper before it returns.
    looper->Quit();
    EXPECT_TRUE(record->WaitDeleted(std::chrono::milliseconds(0)));
}

TEST(Looper, PostsToHandlersAndRefusesForeignOnes)
{
    class Counter : public BHandler {
    public:
        std::atomic<int32> count { 0 };
        void MessageReceived(BMessage*) override { count++; }
    };
    RunningLooper running;
    Counter handler;
    Counter stranger;
    ASSERT_TRUE(running.looper->Lock());
    running.looper->AddHandler(&handler);
    running.looper->Unlock();
    EXPECT_EQ(handler.Looper(), running.looper);
    // The looper counts as one of its own handlers, so adding one makes 2.
    EXPECT_EQ(running.looper->CountHandlers(), 2);
    EXPECT_EQ(running.looper->PostMessage('hand', &handler), B_OK);
    // The stranger was never added to this looper, so the post is refused right away instead of
    // being queued.
    EXPECT_EQ(running.looper->PostMessage('hand', &stranger), B_MISMATCHED_VALUES);
    // The handler does not write to the record. This message goes to the looper itself, behind
    // 'hand', so once it is recorded the handler has been called.
    running.looper->PostMessage('sync');
    ASSERT_TRUE(running.record->WaitFor(1));
    EXPECT_EQ(handler.count.load(), 1);
    ASSERT_TRUE(running.looper->Lock());
    // The handler is a local declared after the looper's holder and is destroyed before it, so it
    // has to leave the looper first. The handler list is changed under the lock.
    running.looper->RemoveHandler(&handler);
    running.looper->Unlock();
}

TEST(LooperLock, OwnerLocksCheaply)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizers slow the lock down";
#endif
    RunningLooper running;
    BLooper* looper = running.looper;
    constexpr int kRounds = 1'000'000;
    bigtime_t start = system_time();
    for (int i = 0; i < kRounds; i++) {
        looper->Lock();
        looper->Unlock();
    }
    // Microseconds for all rounds, turned into nanoseconds for one lock and unlock pair: 100'000
    // us over 1'000'000 rounds gives 100 ns.
    const double firstLevel = double(system_time() - start) * 1000.0 / kRounds;
    // Held around the second loop, so each round there only goes from level 1 to 2 and back and
    // never frees the lock.
    ASSERT_TRUE(looper->Lock());
    start = system_time();
    for (int i = 0; i < kRounds; i++) {
        looper->Lock();
        looper->Unlock();
    }
    const double nested = double(system_time() - start) * 1000.0 / kRounds;
    looper->Unlock();
    RecordProperty("first_level_ns", std::to_string(firstLevel));
    RecordProperty("nested_ns", std::to_string(nested));
    // Loose bounds for a loaded machine; measured figures are in the report.
    EXPECT_LT(firstLevel, 2000.0);
    EXPECT_LT(nested, 200.0);
}

TEST(Looper, KeepsEachPostersOrderUnderConcurrentPosting)
{
    RunningLooper running;
    constexpr int kPosters = 4;
    constexpr int32 kEach = 500;
    struct Poster {
        BLooper* looper;
        int32 index;
    } posters[kPosters];
    thread_id threads[kPosters];
    for (int i = 0; i < kPosters; i++) {
        // Each thread gets a pointer into this array, which stays valid because all the threads
        // are waited for before the test ends.
        posters[i] = { running.looper, i };
        threads[i] = spawn_thread(
            [](void* data) -> int32 {
                auto* poster = static_cast<Poster*>(data);
                for (int32 n = 0; n < kEach; n++) {
                    // Adding the index changes the last character of the code, so poster 2 sends
                    // 'p002'. The reader subtracts 'p000' to get the poster back.
                    BMessage message('p000' + poster->index);
                    message.AddInt32("seq", n);
                    poster->looper->PostMessage(&message);
                }
                return 0;
            },
            "poster", B_NORMAL_PRIORITY, &posters[i]);
        resume_thread(threads[i]);
    }
    for (thread_id thread : threads)
        wait_for_thread(thread, nullptr);
    ASSERT_TRUE(running.record->WaitFor(kPosters * kEach));
    std::lock_guard<std::mutex> lock(running.record->mutex);
    int32 next[kPosters] = {};
    for (const Received& received : running.record->messages) {
        const int index = int(received.what - 'p000');
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kPosters);
        // Messages of different posters may mix freely, but each poster's numbers must come as 0,
        // 1, 2 and so on. The counter moves on with each message seen.
        EXPECT_EQ(received.sequence, next[index]++);
    }
    // Each counter must end at 500, so none of the 2000 messages was lost and no poster took
    // another's place.
    for (int32 count : next)
        EXPECT_EQ(count, kEach);
}

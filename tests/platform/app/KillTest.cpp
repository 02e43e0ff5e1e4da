// kill_thread against looper locks and posting: a killed thread leaves no
// lock held, takes none it was waiting for, and posts nothing after its kill.
#include "AppTestSupport.h"

#include "kernel/KillPoint.h"

namespace {

// Lives in the test's frame so that progress can still be read after the kill. The thread holds a
// pointer to it and must be waited for before the test returns.
struct Victim {
    BLooper* looper;
    std::atomic<int32> stage { 0 };
    std::atomic<int32> posted { 0 };
};

int32 HoldLockAndSleep(void* data)
{
    auto* victim = static_cast<Victim*>(data);
    victim->looper->Lock();
    victim->looper->Lock(); // twice: the release must undo every level
    victim->stage = 1;
    // Far longer than the test takes, so reaching stage 2 would mean the kill did not interrupt
    // the sleep.
    snooze(60'000'000);
    victim->stage = 2;
    return 0;
}

int32 WaitForLock(void* data)
{
    auto* victim = static_cast<Victim*>(data);
    // Set before Lock, as nothing can be reported while blocked: stage 1 means about to wait, not
    // yet waiting.
    victim->stage = 1;
    if (victim->looper->Lock())
        victim->stage = 2; // must never happen
    return 0;
}

// Posts without a pause, so that a kill is likely to land in the middle of posting.
int32 PostWithoutEnd(void* data)
{
    auto* victim = static_cast<Victim*>(data);
    for (int32 i = 0;; i++) {
        BMessage message('vict');
        message.AddInt32("seq", i);
        victim->looper->PostMessage(&message);
        victim->posted++;
    }
}

thread_id Start(thread_func func, Victim& victim)
{
    thread_id thread = spawn_thread(func, "victim", B_NORMAL_PRIORITY, &victim);
    resume_thread(thread);
    return thread;
}

// Polls for about 10 seconds at most, 10,000 rounds of 1 ms. The ASSERT needs a void function and
// on failure leaves only this helper, not the calling test.
void WaitForStage(Victim& victim, int32 stage)
{
    for (int i = 0; i < 10'000 && victim.stage.load() < stage; i++)
        snooze(1'000);
    ASSERT_GE(victim.stage.load(), stage);
}

} // namespace

TEST(KillLooperLock, KilledHolderLeavesTheLockFree)
{
    RunningLooper running;
    Victim victim { running.looper };
    thread_id thread = Start(HoldLockAndSleep, victim);
    WaitForStage(victim, 1);
    // Proves that the victim really holds the lock; without this, getting it after the kill would
    // show nothing.
    EXPECT_EQ(running.looper->LockWithTimeout(10'000), B_TIMED_OUT);
    EXPECT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    EXPECT_EQ(victim.stage.load(), 1);
    EXPECT_EQ(running.looper->LockWithTimeout(1'000'000), B_OK);
    // Counts just the level taken here; any left over from the victim's two would raise it.
    EXPECT_EQ(running.looper->CountLocks(), 1);
    running.looper->Unlock();
    // The looper still works.
    running.looper->PostMessage('aliv');
    EXPECT_TRUE(running.record->WaitFor(1));
}

TEST(KillLooperLock, KilledWaiterEndsWithoutTakingTheLock)
{
    RunningLooper running;
    ASSERT_TRUE(running.looper->Lock());
    Victim victim { running.looper };
    thread_id thread = Start(WaitForLock, victim);
    WaitForStage(victim, 1);
    // Gives the victim time to get from setting its stage into the blocked Lock call.
    snooze(20'000);
    EXPECT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    EXPECT_EQ(victim.stage.load(), 1);
    EXPECT_EQ(running.looper->LockingThread(), find_thread(nullptr));
    running.looper->Unlock();
    // With the test's own level released, a lock handed to the dead waiter would show its id here
    // instead of -1.
    EXPECT_EQ(running.looper->LockingThread(), -1);
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
}

TEST(KillPosting, KilledThreadPostsNothingAfterItsKill)
{
    RunningLooper running;
    Victim victim { running.looper };
    thread_id thread = Start(PostWithoutEnd, victim);
    // Lets posting get well under way, so the kill strikes a running stream and not a thread that
    // is still starting.
    while (victim.posted.load() < 200)
        snooze(1'000);
    ASSERT_EQ(kill_thread(thread), B_OK);
    // Everything the victim posted must come before this marker.
    running.looper->PostMessage('mark');
    // Comes after the marker on purpose: a marker posted once the thread had ended could not
    // reveal a post made between the kill's return and that end.
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    running.looper->PostMessage('last');
    // The two extra are 'mark' and 'last': 200 counted posts make 202 messages.
    ASSERT_TRUE(running.record->WaitFor(size_t(victim.posted.load()) + 2));
    std::lock_guard<std::mutex> lock(running.record->mutex);
    const auto& messages = running.record->messages;
    size_t marker = 0;
    while (marker < messages.size() && messages[marker].what != 'mark')
        marker++;
    ASSERT_LT(marker, messages.size());
    for (size_t i = marker + 1; i < messages.size(); i++)
        EXPECT_NE(messages[i].what, uint32('vict')) << "posted after the kill: " << i;
    EXPECT_EQ(messages.back().what, uint32('last'));
}

namespace {

// Moves between waiting, holding and posting, so a kill may strike in any of these states; the
// short timeout keeps it from staying in one.
int32 ContendForever(void* data)
{
    auto* victim = static_cast<Victim*>(data);
    for (;;) {
        if (victim->looper->LockWithTimeout(2'000) == B_OK) {
            victim->stage = 1;
            snooze(200);
            victim->looper->Unlock();
        }
        victim->looper->PostMessage('cont');
    }
}

} // namespace

TEST(KillLooperLock, KillingContendersLeavesTheLooperUsable)
{
    RunningLooper running;
    constexpr int kThreads = 6;
    Victim victims[kThreads] = { { running.looper }, { running.looper }, { running.looper },
        { running.looper }, { running.looper }, { running.looper } };
    thread_id threads[kThreads];
    for (int i = 0; i < kThreads; i++)
        threads[i] = Start(ContendForever, victims[i]);
    for (int i = 0; i < kThreads; i++) {
        // The pauses grow from 5 ms to 20 ms, so the kills fall at different points while the
        // remaining threads still contend.
        snooze(5'000 + 3'000 * i);
        EXPECT_EQ(kill_thread(threads[i]), B_OK);
    }
    for (int i = 0; i < kThreads; i++)
        EXPECT_EQ(wait_for_thread(threads[i], nullptr), B_OK);
    EXPECT_EQ(running.looper->LockWithTimeout(1'000'000), B_OK);
    EXPECT_EQ(running.looper->CountLocks(), 1);
    running.looper->Unlock();
    const size_t before = running.record->Count();
    running.looper->PostMessage('done');
    EXPECT_TRUE(running.record->WaitFor(before + 1));
}

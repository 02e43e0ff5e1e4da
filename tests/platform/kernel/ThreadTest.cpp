// Threads: spawning, ids, names, waiting, sleeping and deferred killing.
#include <KernelTestingSeams.h>
#include <OS.h>

#include "kernel/KillPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

// Small thread functions report through their data pointer or exit value, and the tests spawn,
// resume, kill and wait for them. A spawned thread stays suspended until it is resumed or waited
// for. A kill takes effect where the thread sleeps, waits or passes a kill point, and not inside a
// deferral scope. The data usually lives on the test's stack, so a test must wait for its thread
// before it returns.
int32 ReturnData(void* data)
{
    return int32(reinterpret_cast<intptr_t>(data));
}

int32 SetFlag(void* data)
{
    static_cast<std::atomic<bool>*>(data)->store(true);
    return 0;
}

int32 SnoozeLong(void*)
{
    // A minute, far longer than the test allows, so 7 would come back only if the kill had failed.
    snooze(60'000'000);
    return 7;
}

int32 ReportOwnId(void* data)
{
    static_cast<std::atomic<thread_id>*>(data)->store(find_thread(nullptr));
    return 0;
}

int32 ExitEarly(void*)
{
    // Ends the thread here, so its exit value is 42 and the 1 below is not reached.
    exit_thread(42);
    return 1;
}

// Spins through kill points until killed; counts how far it got.
int32 SpinAtKillPoints(void* data)
{
    auto* laps = static_cast<std::atomic<int64>*>(data);
    for (;;) {
        platform::KillPoint();
        laps->fetch_add(1);
    }
}

// Waits on a condition nobody notifies.
int32 WaitForever(void*)
{
    std::mutex mutex;
    platform::WaitCondition condition;
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate stays false and no timeout is given, so only a kill can end this wait.
    condition.WaitFor(lock, [] { return false; });
    return 0;
}

// Sleeps inside a deferral scope, then reaches a kill point.
int32 SnoozeDeferred(void* data)
{
    auto* stage = static_cast<std::atomic<int32>*>(data);
    {
        // The stage shows how far the thread came: 1 before the sleep, 2 if neither the sleep nor
        // the inner kill point ended it, 3 if the kill was lost altogether.
        platform::KillPointsDeferred deferred;
        stage->store(1);
        snooze(200'000);
        platform::KillPoint();
        stage->store(2);
    }
    // The scope has closed, so a kill held back until now takes effect here.
    platform::KillPoint();
    stage->store(3);
    return 0;
}

} // namespace

TEST(Thread, SpawnedThreadStartsSuspendedAndRunsOnResume)
{
    std::atomic<bool> ran { false };
    thread_id thread = spawn_thread(SetFlag, "flag", B_NORMAL_PRIORITY, &ran);
    ASSERT_GT(thread, 0);
    // Time enough for the thread to run if it had not started suspended.
    snooze(50'000);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(resume_thread(thread), B_OK);
    // A second resume is refused, but the code depends on timing: the thread may still be running
    // or may already have ended.
    EXPECT_EQ(
        resume_thread(thread) == B_BAD_THREAD_STATE || resume_thread(thread) == B_BAD_THREAD_ID,
        true);
    status_t exitValue = -1;
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(exitValue, 0);
}

TEST(Thread, WaitGivesTheExitValueAndResumesANewThread)
{
    thread_id thread
        = spawn_thread(ReturnData, "value", B_LOW_PRIORITY, reinterpret_cast<void*>(1234));
    ASSERT_GT(thread, 0);
    status_t exitValue = 0;
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK); // never resumed: waiting starts it
    EXPECT_EQ(exitValue, 1234);

    thread = spawn_thread(ExitEarly, "exit", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
    EXPECT_EQ(exitValue, 42);
}

TEST(Thread, SpawnFailureIsBelowOne)
{
    // Valid ids start at 1 and errors lie below, so callers can test for both with one comparison.
    EXPECT_LT(spawn_thread(nullptr, "null", B_NORMAL_PRIORITY, nullptr), 1);
    // Exactly one spawn fails; the next works again.
    platform::FailNextSpawns(1);
    EXPECT_EQ(spawn_thread(ReturnData, "fails", B_NORMAL_PRIORITY, nullptr), B_NO_MORE_THREADS);
    thread_id thread = spawn_thread(ReturnData, "works", B_NORMAL_PRIORITY, nullptr);
    EXPECT_GT(thread, 0);
    wait_for_thread(thread, nullptr);
}

TEST(Thread, EveryThreadHasAnIdAndNamedThreadsCanBeFound)
{
    const thread_id main = find_thread(nullptr);
    EXPECT_GT(main, 0);
    EXPECT_EQ(find_thread(nullptr), main);

    std::atomic<thread_id> seen { -1 };
    thread_id thread = spawn_thread(ReportOwnId, "Drawer", B_REAL_TIME_DISPLAY_PRIORITY, &seen);
    ASSERT_GT(thread, 0);
    EXPECT_NE(thread, main);
    // The name can be looked up before the thread has ever run.
    EXPECT_EQ(find_thread("Drawer"), thread);
    thread_info info;
    ASSERT_EQ(get_thread_info(thread, &info), B_OK);
    EXPECT_STREQ(info.name, "Drawer");
    EXPECT_EQ(info.priority, B_REAL_TIME_DISPLAY_PRIORITY); // recorded, not applied
    EXPECT_EQ(info.state, B_THREAD_SUSPENDED);
    resume_thread(thread);
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(seen.load(), thread);
    // Once waited for, the thread is forgotten under both its name and its id.
    EXPECT_EQ(find_thread("Drawer"), B_NAME_NOT_FOUND);
    EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID);
}

TEST(Thread, SnoozeSleepsAtLeastTheGivenTime)
{
    const bigtime_t start = system_time();
    EXPECT_EQ(snooze(100'000), B_OK);
    const bigtime_t slept = system_time() - start;
    EXPECT_GE(slept, 100'000);
    // Five seconds is a loose limit, so a busy machine does not fail the test.
    EXPECT_LT(slept, 5'000'000);
}

TEST(Kill, SnoozingThreadEndsAtOnce)
{
    thread_id thread = spawn_thread(SnoozeLong, "sleeper", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    // Lets the thread fall asleep first, so the kill has to wake it.
    snooze(50'000);
    const bigtime_t start = system_time();
    EXPECT_EQ(kill_thread(thread), B_OK);
    status_t exitValue = 0;
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
    // A killed thread reports B_INTERRUPTED in place of its function's own result.
    EXPECT_EQ(exitValue, B_INTERRUPTED);
    EXPECT_LT(system_time() - start, 5'000'000);
}

TEST(Kill, WaitingThreadWakesAndEnds)
{
    thread_id thread = spawn_thread(WaitForever, "waiter", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    snooze(50'000);
    EXPECT_EQ(kill_thread(thread), B_OK);
    status_t exitValue = 0;
    EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
    EXPECT_EQ(exitValue, B_INTERRUPTED);
}

TEST(Kill, BusyThreadEndsAtItsNextKillPoint)
{
    std::atomic<int64> laps { 0 };
    thread_id thread = spawn_thread(SpinAtKillPoints, "spinner", B_REAL_TIME_PRIORITY, &laps);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    // Makes sure the thread is well inside its loop before it is killed.
    while (laps.load() < 1000)
        snooze(1'000);
    EXPECT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    // After the wait the thread must be gone, so a count that still rose would show it running on.
    const int64 final = laps.load();
    snooze(20'000);
    EXPECT_EQ(laps.load(), final);
}

TEST(Kill, DeferredScopeRunsToItsEndFirst)
{
    std::atomic<int32> stage { 0 };
    thread_id thread = spawn_thread(SnoozeDeferred, "deferred", B_NORMAL_PRIORITY, &stage);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    // The kill must arrive inside the scope. Stage 1 is set there, just before a sleep of 200 ms.
    while (stage.load() < 1)
        snooze(1'000);
    EXPECT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    // The scope was finished, but the kill point right after it let nothing more run.
    EXPECT_EQ(stage.load(), 2);
}

TEST(Kill, NeverResumedThreadEndsWithoutRunning)
{
    std::atomic<bool> ran { false };
    thread_id thread = spawn_thread(SetFlag, "never", B_NORMAL_PRIORITY, &ran);
    ASSERT_GT(thread, 0);
    EXPECT_EQ(kill_thread(thread), B_OK);
    // Waiting normally starts a thread that was never resumed; after a kill it must not.
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    EXPECT_FALSE(ran.load());
}

TEST(Kill, EndedUnknownAndForeignThreadsAreRefused)
{
    thread_id thread = spawn_thread(ReturnData, "short", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    wait_for_thread(thread, nullptr);
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(kill_thread(999'999), B_BAD_THREAD_ID);
    // The test's own thread was not made by spawn_thread(), so it is known but refused, with a
    // different code than an unknown id.
    EXPECT_EQ(kill_thread(find_thread(nullptr)), B_NOT_ALLOWED);
    EXPECT_EQ(wait_for_thread(999'999, nullptr), B_BAD_THREAD_ID);
}

TEST(WaitCondition, TimesOutOnTimeAndNotBefore)
{
    std::mutex mutex;
    platform::WaitCondition condition;
    std::unique_lock<std::mutex> lock(mutex);
    const bigtime_t start = system_time();
    // The timeout is in microseconds: 80 ms with a predicate that never holds.
    EXPECT_EQ(condition.WaitFor(
                  lock, [] { return false; }, 80'000),
        B_TIMED_OUT);
    const bigtime_t waited = system_time() - start;
    EXPECT_GE(waited, 80'000);
    EXPECT_LT(waited, 5'000'000);
    // A predicate that already holds wins over the timeout, even one of zero.
    EXPECT_EQ(condition.WaitFor(
                  lock, [] { return true; }, 0),
        B_OK);
}

TEST(KillPoint, CostsAboutANanosecond)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizers instrument the atomic load";
#endif
    // A loose bound: the drawing path calls it millions of times.
    constexpr int kCalls = 10'000'000;
    const bigtime_t start = system_time();
    for (int i = 0; i < kCalls; i++)
        platform::KillPoint();
    // Microseconds times 1000, shared among the calls: 10 ms for ten million calls is 1 ns each,
    // and the limit of 20 ns allows 200 ms in all.
    const double nanoseconds = double(system_time() - start) * 1000.0 / kCalls;
    RecordProperty("ns_per_call", std::to_string(nanoseconds));
    EXPECT_LT(nanoseconds, 20.0);
}

// Message runners: copies at the interval, count times, and none after the
// runner is deleted.
#include "AppTestSupport.h"

#include <MessageRunner.h>
#include <Messenger.h>

#include <memory>

TEST(MessageRunner, OneShotDeliversExactlyOneCopyAfterTheInterval)
{
    RunningLooper running;
    BMessage message('drat');
    message.AddPoint("point", BPoint(3, 4));
    // Taken before the runner is made, so the measured delay cannot come out shorter than the
    // interval because of the test itself.
    const bigtime_t start = system_time();
    BMessageRunner runner(BMessenger(running.looper), &message, 250'000, 1);
    ASSERT_EQ(runner.InitCheck(), B_OK);
    ASSERT_TRUE(running.record->WaitFor(1));
    snooze(400'000); // time for a wrong second copy to show up
    std::lock_guard<std::mutex> lock(running.record->mutex);
    ASSERT_EQ(running.record->messages.size(), 1u);
    EXPECT_EQ(running.record->messages[0].what, uint32('drat'));
    EXPECT_GE(running.record->messages[0].when - start, 250'000);
    EXPECT_LT(running.record->messages[0].when - start, 5'000'000);
}

TEST(MessageRunner, DeletedBeforeItFiresDeliversNothing)
{
    RunningLooper running;
    BMessage message('drat');
    // Held by pointer so that it can be deleted in the middle of the test.
    auto runner
        = std::make_unique<BMessageRunner>(BMessenger(running.looper), &message, 250'000, 1);
    // 100 ms is well before the copy is due at 250 ms. The later sleep goes on to about 500 ms,
    // past the moment at which it would have fired.
    snooze(100'000);
    runner.reset();
    snooze(400'000);
    EXPECT_EQ(running.record->Count(), 0u);
}

TEST(MessageRunner, SendsCountCopiesThenStops)
{
    RunningLooper running;
    BMessage message('tick');
    BMessageRunner runner(BMessenger(running.looper), &message, 30'000, 3);
    ASSERT_TRUE(running.record->WaitFor(3));
    // The three copies are due by about 90 ms. Another 200 ms leaves room for six more intervals,
    // so a runner that did not stop would be noticed.
    snooze(200'000);
    EXPECT_EQ(running.record->Count(), 3u);
    // With its count used up, the runner answers B_BAD_VALUE.
    EXPECT_EQ(runner.GetInfo(nullptr, nullptr), B_BAD_VALUE);
}

TEST(MessageRunner, CopiesStillQueuedWhenItIsDeletedAreDropped)
{
    RunningLooper running;
    ASSERT_TRUE(running.looper->Lock()); // hold dispatch back
    BMessage message('tick');
    auto runner = std::make_unique<BMessageRunner>(BMessenger(running.looper), &message, 10'000, 2);
    snooze(150'000); // both copies are now queued
    runner.reset();
    // Queued behind both copies. When it is recorded the looper has already passed them, so they
    // would stand before it in the record had they been dispatched.
    running.looper->PostMessage('mark');
    running.looper->Unlock();
    ASSERT_TRUE(running.record->WaitFor(1));
    snooze(50'000);
    std::lock_guard<std::mutex> lock(running.record->mutex);
    ASSERT_EQ(running.record->messages.size(), 1u);
    EXPECT_EQ(running.record->messages[0].what, uint32('mark'));
}

TEST(MessageRunner, RefusesBadArguments)
{
    BMessage message('tick');
    // Each row spoils one argument: no message, an interval of 0, a negative interval, and a count
    // of 0.
    const struct {
        const BMessage* message;
        bigtime_t interval;
        int32 count;
    } cases[]
        = { { nullptr, 1000, 1 }, { &message, 0, 1 }, { &message, -5, 1 }, { &message, 1000, 0 } };
    for (const auto& c : cases) {
        BMessageRunner runner(BMessenger(), c.message, c.interval, c.count);
        EXPECT_EQ(runner.InitCheck(), B_BAD_VALUE);
    }
}

TEST(MessageRunner, ReportsAndChangesItsSchedule)
{
    RunningLooper running;
    BMessage message('tick');
    // The 10 s interval keeps the first copy away while the schedule is read and changed.
    BMessageRunner runner(BMessenger(running.looper), &message, 10'000'000, 5);
    bigtime_t interval = 0;
    int32 count = 0;
    ASSERT_EQ(runner.GetInfo(&interval, &count), B_OK);
    EXPECT_EQ(interval, 10'000'000);
    EXPECT_EQ(count, 5);
    // The count is lowered before the interval is shortened. The other way round, further copies
    // could go out at 20 ms steps before the limit of one took hold.
    EXPECT_EQ(runner.SetCount(1), B_OK);
    EXPECT_EQ(runner.SetInterval(20'000), B_OK);
    ASSERT_TRUE(running.record->WaitFor(1));
    // Five of the new intervals, enough for a second copy to appear if the new count were ignored.
    snooze(100'000);
    EXPECT_EQ(running.record->Count(), 1u);
}

// The application object: signature, Run until a quit request is accepted,
// and the question put to every window.
#include "AppTestSupport.h"

#include "app/WindowList.h"

#include <AppDefs.h>
#include <Application.h>

namespace {

// Each CountingApp is built with this signature, and the first test that runs one reads it back
// through Signature().
const char* kSignature = "application/x-vnd.test-app";

class CountingApp : public BApplication {
public:
    CountingApp()
        : BApplication(kSignature)
    {
    }
    std::atomic<int32> readyToRun { 0 };
    std::atomic<int32> pulses { 0 };
    void ReadyToRun() override { readyToRun++; }
    void Pulse() override { pulses++; }
};

// Runs in a thread of its own and posts after 100 ms, so that Run is normally already waiting. It
// reaches the application through be_app, so a test must wait for this thread before its
// application is destroyed.
int32 PostQuitLater(void*)
{
    snooze(100'000);
    be_app->PostMessage(B_QUIT_REQUESTED);
    return 0;
}

// A looper standing in for a window: it answers QuitRequested as told.
class FakeWindow : public RecordingLooper {
public:
    FakeWindow(std::shared_ptr<Record> record, bool agree)
        : RecordingLooper(std::move(record), "fake window")
        , fAgree(agree)
    {
        // The cast pointer serves only as an identity in the window list: this object is no
        // BWindow, so no BWindow member may be called through it. The second argument passes the
        // real looper.
        platform::RegisterWindow(reinterpret_cast<BWindow*>(this), this);
    }
    // Runs before the base destructor sets the record's deleted flag, so once WaitDeleted succeeds
    // the window is off the list too.
    ~FakeWindow() override { platform::UnregisterWindow(reinterpret_cast<BWindow*>(this)); }
    bool QuitRequested() override
    {
        // Atomic because the looper's thread counts here while a test thread reads.
        asked++;
        return fAgree;
    }
    std::atomic<int32> asked { 0 };

private:
    bool fAgree;
};

} // namespace

TEST(Application, SignatureMustBeAnApplicationMimeType)
{
    const struct {
        const char* signature;
        bool valid;
    } cases[] = {
        { "application/x-vnd.morvik-Whirligram", true },
        { "Application/X-VND.Morvik-whirligram", true },
        { "application/", false },
        { "text/plain", false },
        { "application/with space", false },
        { "application/two/slashes", false },
        { "", false },
        { nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BApplication::IsValidSignature(c.signature), c.valid)
            << (c.signature ? c.signature : "(null)");
    status_t error = B_OK;
    {
        BApplication app("text/plain", &error);
        EXPECT_EQ(error, B_BAD_VALUE);
        EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
    }
    // The block above has destroyed the refused application, which must not leave be_app pointing
    // at it.
    EXPECT_EQ(be_app, nullptr);
}

TEST(Application, WindowlessApplicationQuitsOnOneRequest)
{
    CountingApp app;
    EXPECT_EQ(be_app, &app);
    EXPECT_TRUE(be_app_messenger.IsValid());
    EXPECT_STREQ(app.Signature(), kSignature);
    app.PostMessage(B_QUIT_REQUESTED); // posted before Run, as a failed start-up does
    // Returns only if the request queued before Run was kept; were it lost, the test would hang
    // here.
    app.Run();
    EXPECT_EQ(app.readyToRun.load(), 1);
}

TEST(Application, RunEndsWhenAQuitRequestIsPostedFromAnotherThread)
{
    {
        CountingApp app;
        thread_id poster = spawn_thread(PostQuitLater, "poster", B_NORMAL_PRIORITY, nullptr);
        // Before the poster runs: its wait may begin before this thread
        // reads the clock again.
        const bigtime_t start = system_time();
        resume_thread(poster);
        // Run loops in the calling thread and returns that thread's id.
        EXPECT_EQ(app.Run(), find_thread(nullptr));
        EXPECT_GE(system_time() - start, 100'000);
        wait_for_thread(poster, nullptr);
    }
    EXPECT_EQ(be_app, nullptr);
    EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(Application, QuitAsksEveryWindowAndStopsAtARefusal)
{
    CountingApp app;
    auto agreeingRecord = std::make_shared<Record>();
    auto refusingRecord = std::make_shared<Record>();
    // Not deleted by the test: a looper deletes itself when it quits, and the shared records
    // outlive it.
    auto* agreeing = new FakeWindow(agreeingRecord, true);
    auto* refusing = new FakeWindow(refusingRecord, false);
    agreeing->Run();
    refusing->Run();
    EXPECT_EQ(app.CountWindows(), 2);
    // Registration order is list order, so the agreeing window comes before the refusing one.
    EXPECT_EQ(app.WindowAt(0), reinterpret_cast<BWindow*>(agreeing));

    thread_id poster = spawn_thread(PostQuitLater, "poster", B_NORMAL_PRIORITY, nullptr);
    resume_thread(poster);
    // The first request is refused by the second window; the agreeing one
    // has quit by then. The refusing window then changes its mind.
    app.PostMessage('noop');
    std::thread changeMind([&] {
        agreeingRecord->WaitDeleted();
        snooze(50'000);
        EXPECT_EQ(refusing->asked.load(), 1);
        ASSERT_TRUE(refusing->Lock());
        // Quit needs the lock taken above and destroys the looper, so refusing must not be used
        // afterwards.
        refusing->Quit();
        // No window is left to refuse this second request, so it ends Run.
        be_app->PostMessage(B_QUIT_REQUESTED);
    });
    app.Run();
    changeMind.join();
    wait_for_thread(poster, nullptr);
    // A zero timeout only looks at the flag: both windows must be gone by now.
    EXPECT_TRUE(agreeingRecord->WaitDeleted(std::chrono::milliseconds(0)));
    EXPECT_TRUE(refusingRecord->WaitDeleted(std::chrono::milliseconds(0)));
    EXPECT_EQ(app.CountWindows(), 0);
}

TEST(Application, PulsesOnlyOnceARateIsSet)
{
    CountingApp app;
    thread_id poster = spawn_thread(
        [](void*) -> int32 {
            snooze(300'000);
            be_app->PostMessage(B_QUIT_REQUESTED);
            return 0;
        },
        "poster", B_NORMAL_PRIORITY, nullptr);
    resume_thread(poster);
    app.Run();
    wait_for_thread(poster, nullptr);
    EXPECT_EQ(app.pulses.load(), 0);

    app.SetPulseRate(20'000);
    poster = spawn_thread(
        [](void*) -> int32 {
            snooze(300'000);
            be_app->PostMessage(B_QUIT_REQUESTED);
            return 0;
        },
        "poster", B_NORMAL_PRIORITY, nullptr);
    resume_thread(poster);
    app.Run();
    wait_for_thread(poster, nullptr);
    // 300 ms at one pulse every 20 ms leaves room for about 15; asking for 3 tolerates a slow
    // machine. The count was 0 before this second Run, so these pulses all follow SetPulseRate.
    EXPECT_GE(app.pulses.load(), 3);
}

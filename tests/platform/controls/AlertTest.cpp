// BAlert::Go waits for a button and answers its index.
#include "ControlsFixture.h"

#include <Alert.h>
#include <Button.h>

#include <thread>

namespace {

// Presses a key in the alert once it is on screen, from another thread.
std::thread PressLater(BMessenger alert, const std::string& bytes)
{
    // The thread works on its own copies of the messenger and the bytes. The caller has to join
    // it, since destroying a std::thread that is still joinable ends the program.
    return std::thread([alert, bytes] {
        // Nothing signals that Go() has begun, so the key is held back by time alone: 100000
        // microseconds, a tenth of a second.
        snooze(100000);
        BLooper* looper = nullptr;
        // If the alert cannot be locked, looper stays null, the cast below gives null too and no
        // key is sent.
        if (alert.LockTarget()) {
            alert.Target(&looper);
            looper->Unlock();
        }
        if (auto* window = dynamic_cast<BWindow*>(looper))
            KeyClosing(window, bytes);
    });
}

// Clicks the alert's button from another thread.
std::thread ClickLater(BAlert* alert, int32 index)
{
    BButton* button = alert->ButtonAt(index);
    // The middle of the button is worked out on the calling thread, before Go() starts. It goes
    // from button to screen to window coordinates, so the views between the button and the alert
    // do not matter.
    const BRect frame = button->ConvertToScreen(button->Bounds());
    const BPoint where = alert->ConvertFromScreen(
        BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    return std::thread([alert, where] {
        snooze(100000);
        ClickClosing(alert, where);
    });
}

} // namespace

TEST_F(ControlsTest, AlertGoReturnsTheClickedButton)
{
    auto* alert = new BAlert("title", "Replace the file?", "Cancel", "Replace", nullptr,
        B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    EXPECT_EQ(alert->CountButtons(), 2);
    // The clicking thread has to exist before Go(), which holds this thread until a button is
    // pressed.
    std::thread presser = ClickLater(alert, 0);
    EXPECT_EQ(alert->Go(), 0);
    presser.join();
}

TEST_F(ControlsTest, AlertKeysPressTheDefaultAndTheCancelButton)
{
    struct Case {
        std::string bytes;
        int32 expected;
    };
    for (const Case& test :
        { Case { std::string(1, B_ENTER), 2 }, Case { std::string(1, B_ESCAPE), 0 } }) {
        // Each case makes its own alert, because an alert is gone once Go() has answered. With
        // three labels the indexes run from 0 for Cancel to 2 for OK.
        auto* alert = new BAlert("title", "Three ways", "Cancel", "Maybe", "OK");
        EXPECT_TRUE(alert->ButtonAt(2)->IsDefault());
        std::thread presser = PressLater(BMessenger(alert), test.bytes);
        EXPECT_EQ(alert->Go(), test.expected);
        presser.join();
    }
}

TEST_F(ControlsTest, AlertGoFromAWindowThreadDoesNotBlockTheAlertAndGivesTheKeyboardBack)
{
    // The window's own thread runs Go() while handling a message.
    struct Answer {
        std::mutex lock;
        std::condition_variable changed;
        // Button indexes start at 0, so -1 can stand for no answer yet.
        int32 index = -1;
    };
    // Shared by the test and the view, so the window's thread can still write its answer if the
    // test has given up waiting.
    auto answer = std::make_shared<Answer>();
    class AskingView : public BView {
    public:
        explicit AskingView(std::shared_ptr<Answer> answer)
            : BView(BRect(0, 0, 10, 10), "asking", B_FOLLOW_NONE, 0)
            , fAnswer(std::move(answer))
        {
        }
        void MessageReceived(BMessage* message) override
        {
            if (message->what != 'ask') {
                BView::MessageReceived(message);
                return;
            }
            auto* alert = new BAlert("cantDraw", "Can't draw the curve!", "Ok");
            std::thread presser = PressLater(BMessenger(alert), std::string(1, B_ENTER));
            // The window's thread stays in this handler until Go() returns, so the key comes from
            // another thread. The answer's lock is taken afterwards, so it is not held during the
            // wait.
            const int32 index = alert->Go();
            presser.join();
            std::lock_guard<std::mutex> guard(fAnswer->lock);
            fAnswer->index = index;
            fAnswer->changed.notify_all();
        }

    private:
        std::shared_ptr<Answer> fAnswer;
    };
    auto* view = new AskingView(answer);
    fBackground->AddChild(view);
    Show();
    BMessenger(view).SendMessage('ask');
    std::unique_lock<std::mutex> lock(answer->lock);
    // The predicate also covers an answer that came before the wait began. The lock is held again
    // when the wait ends, so index can be read below.
    ASSERT_TRUE(answer->changed.wait_for(
        lock, std::chrono::seconds(5), [&] { return answer->index != -1; }));
    EXPECT_EQ(answer->index, 0);
    // The alert took the keyboard from the window that asked, and the
    // window has it again once the alert is gone.
    platform::HeadlessWindow* native = test::NativeOf(fWindow);
    for (int i = 0; i < 500 && !native->IsActive(); i++)
        snooze(10000);
    EXPECT_TRUE(native->IsActive()) << "the window is not active again after 5 s";
}

TEST_F(ControlsTest, KilledThreadWaitingInGoEndsAndTheAlertCloses)
{
    // The thread makes its alert and waits in Go(), as a window's handler
    // would; the test kills it there.
    struct Shared {
        std::mutex lock;
        BMessenger alert;
        std::atomic<bool> returned { false };
    };
    // Static, because a lambda without captures is needed as the thread function and can still
    // reach it.
    static Shared shared;
    const thread_id thread = spawn_thread(
        [](void*) -> int32 {
            auto* alert = new BAlert("", "Waiting", "OK");
            {
                std::lock_guard<std::mutex> guard(shared.lock);
                // Published before Go(), which is not expected to return here. A messenger, unlike
                // a pointer, can still be asked about the alert after it is gone.
                shared.alert = BMessenger(alert);
            }
            alert->Go();
            shared.returned = true;
            return 0;
        },
        "asker", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    resume_thread(thread);
    BMessenger alert;
    // Looks up to 200 times, 5 ms apart, so about a second for the alert to appear.
    for (int i = 0; i < 200 && !alert.IsValid(); i++) {
        snooze(5000);
        std::lock_guard<std::mutex> guard(shared.lock);
        alert = shared.alert;
    }
    ASSERT_TRUE(alert.IsValid());
    // The messenger is set just before Go() is called, so the thread gets another tenth of a
    // second to reach its wait.
    snooze(100000);
    ASSERT_EQ(kill_thread(thread), B_OK);
    status_t exitValue;
    // The flag is read after the thread has ended, so it can no longer change.
    wait_for_thread(thread, &exitValue);
    EXPECT_FALSE(shared.returned.load());
    // The alert goes once nobody waits for it.
    for (int i = 0; i < 400 && alert.IsValid(); i++)
        snooze(5000);
    EXPECT_FALSE(alert.IsValid());
}

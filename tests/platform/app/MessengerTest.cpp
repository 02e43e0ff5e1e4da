// Messengers: aiming at handlers and loopers, failing cleanly once the target
// is gone, and synchronous replies.
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Messenger.h>

namespace {

// Answers 'ping' with a 'pong' whose value is one higher, so a test can tell that the reply was
// made from its own message.
class Echo : public BLooper {
public:
    Echo()
        : BLooper("echo")
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'ping') {
            BMessage reply('pong');
            reply.AddInt32("value", message->FindInt32("value") + 1);
            message->SendReply(&reply);
            return;
        }
        // Other messages go on to BLooper. The reply that says a message was not understood comes
        // from there, so a sender waiting for an answer is not left hanging.
        BLooper::MessageReceived(message);
    }
};

} // namespace

TEST(Messenger, ReachesTheLooperAndCanLockIt)
{
    RunningLooper running;
    // Starts as an error, so the B_OK below must have been written by the constructor.
    status_t result = B_ERROR;
    BMessenger messenger(running.looper, nullptr, &result);
    EXPECT_EQ(result, B_OK);
    EXPECT_TRUE(messenger.IsValid());
    BLooper* looper = nullptr;
    EXPECT_EQ(messenger.Target(&looper), running.looper);
    EXPECT_EQ(looper, running.looper);
    EXPECT_EQ(messenger.SendMessage('msgr'), B_OK);
    EXPECT_TRUE(running.record->WaitFor(1));
    // LockTarget leaves the looper locked by the calling thread, which then has to unlock it
    // through the looper.
    EXPECT_TRUE(messenger.LockTarget());
    EXPECT_TRUE(running.looper->IsLocked());
    running.looper->Unlock();
    EXPECT_EQ(messenger, BMessenger(running.looper));
    EXPECT_NE(messenger, BMessenger());
}

TEST(Messenger, ToAQuitLooperIsInvalidAndFailsCleanly)
{
    auto record = std::make_shared<Record>();
    auto* looper = new RecordingLooper(record);
    looper->Run();
    BMessenger messenger(looper);
    // Aims at whatever handler the looper prefers, instead of a fixed one. Both kinds must notice
    // that the looper is gone.
    BMessenger preferred(nullptr, looper);
    ASSERT_TRUE(messenger.IsValid());
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    ASSERT_TRUE(record->WaitDeleted());
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_FALSE(preferred.IsValid());
    EXPECT_EQ(messenger.SendMessage('gone'), B_BAD_PORT_ID);
    EXPECT_EQ(preferred.SendMessage('gone'), B_BAD_PORT_ID);
    EXPECT_FALSE(messenger.LockTarget());
    // Starts with the old pointer, so the check shows that Target clears it and hands out no
    // dangling looper.
    BLooper* target = looper;
    EXPECT_EQ(messenger.Target(&target), nullptr);
    EXPECT_EQ(target, nullptr);
    BMessage reply;
    BMessage ping('ping');
    // A send that waits for a reply must fail here too, as nobody is left to answer it.
    EXPECT_EQ(messenger.SendMessage(&ping, &reply), B_BAD_PORT_ID);
}

TEST(Messenger, ToARemovedHandlerFailsWithBadHandler)
{
    RunningLooper running;
    BHandler handler("handler");
    ASSERT_TRUE(running.looper->Lock());
    running.looper->AddHandler(&handler);
    running.looper->Unlock();
    // Made while the handler belongs to the looper, which is what makes it valid.
    BMessenger messenger(&handler);
    EXPECT_TRUE(messenger.IsValid());
    ASSERT_TRUE(running.looper->Lock());
    running.looper->RemoveHandler(&handler);
    running.looper->Unlock();
    EXPECT_FALSE(messenger.IsValid());
    // The looper still runs and only the handler has left it, so the error is B_BAD_HANDLER and
    // not the B_BAD_PORT_ID of a looper that is gone.
    EXPECT_EQ(messenger.SendMessage('left'), B_BAD_HANDLER);

    status_t result = B_OK;
    // A handler without a looper cannot be a target from the start. Result begins as B_OK, so the
    // error must come from the constructor.
    BMessenger loose(&handler, nullptr, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);
    EXPECT_FALSE(loose.IsValid());
}

TEST(Messenger, SynchronousSendWaitsForTheReply)
{
    // There is no delete for it in the test: the looper deletes itself in Quit, which is called
    // with the lock held at the end.
    auto* echo = new Echo;
    echo->Run();
    BMessenger messenger(echo);
    BMessage ping('ping');
    ping.AddInt32("value", 41);
    BMessage reply;
    // Blocks until Echo has answered, so the reply can be read right away: 41 comes back as 42.
    ASSERT_EQ(messenger.SendMessage(&ping, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32('pong'));
    EXPECT_EQ(reply.FindInt32("value"), 42);
    EXPECT_TRUE(reply.IsReply());

    // A message nobody answers comes back as B_MESSAGE_NOT_UNDERSTOOD from
    // the end of the handler chain.
    BMessage other('othr');
    // The send itself succeeds, since a reply did arrive. The refusal is only visible in the
    // reply's code, which replaces the earlier 'pong'.
    ASSERT_EQ(messenger.SendMessage(&other, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
    ASSERT_TRUE(echo->Lock());
    echo->Quit();
}

TEST(Messenger, ReplyGoesToTheReturnAddress)
{
    // A handler answers 'ask' with SendReply; the reply reaches the handler
    // named as the reply address, in its own looper (as a drop target's
    // copy request reaches the drag's source).
    class Answerer : public BLooper {
    public:
        Answerer()
            : BLooper("answerer")
        {
        }
        void MessageReceived(BMessage* message) override
        {
            if (message->what == 'ask') {
                BMessage reply(B_COPY_TARGET);
                reply.AddString("name", "curve.tga");
                message->SendReply(&reply);
            }
        }
    };
    RunningLooper source;
    auto* answerer = new Answerer;
    answerer->Run();
    BMessage ask('ask');
    // The second argument names where the reply goes. This send does not wait for it, so the test
    // waits for the source's record instead.
    ASSERT_EQ(BMessenger(answerer).SendMessage(&ask, source.looper), B_OK);
    ASSERT_TRUE(source.record->WaitFor(1));
    {
        std::lock_guard<std::mutex> lock(source.record->mutex);
        EXPECT_EQ(source.record->messages[0].what, uint32(B_COPY_TARGET));
    }
    ASSERT_TRUE(answerer->Lock());
    answerer->Quit();
}

TEST(Messenger, ForwardedRunnerCopiesAreNotDropped)
{
    // A copy forwarded from a runner's message is an ordinary message.
    RunningLooper target;
    BMessage message('frwd');
    // Marks the message as if it came from a runner before it is sent on. It must still arrive,
    // unlike the queued copies of a deleted runner.
    message.DeliveryInfo().runnerToken = 12345; // a runner that does not exist
    ASSERT_EQ(BMessenger(target.looper).SendMessage(&message), B_OK);
    EXPECT_TRUE(target.record->WaitFor(1));
}

TEST(Looper, PostingWithoutATargetReachesThePreferredHandler)
{
    class Counter : public BHandler {
    public:
        std::atomic<int32> count { 0 };
        void MessageReceived(BMessage*) override { count++; }
    };
    RunningLooper running;
    Counter preferred;
    ASSERT_TRUE(running.looper->Lock());
    running.looper->AddHandler(&preferred);
    // The handler is added first, because a looper's preferred handler has to be one of its own.
    running.looper->SetPreferredHandler(&preferred);
    running.looper->Unlock();
    running.looper->PostMessage('pref', nullptr); // the preferred handler
    BMessenger(nullptr, running.looper).SendMessage('pref');
    // Sent last and recorded by the looper itself. As messages are dispatched in order, both
    // 'pref' messages have been handled once this one is recorded.
    running.looper->PostMessage('self'); // the looper itself
    ASSERT_TRUE(running.record->WaitFor(1));
    // One from the post with a null handler and one from the messenger with a null handler. 'self'
    // does not count here, as a post without a handler argument goes to the looper.
    EXPECT_EQ(preferred.count.load(), 2);
    ASSERT_TRUE(running.looper->Lock());
    running.looper->RemoveHandler(&preferred);
    running.looper->Unlock();
}

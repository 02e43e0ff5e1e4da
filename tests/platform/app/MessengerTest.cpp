// Messengers: aiming at handlers and loopers, failing cleanly once the target
// is gone, and synchronous replies.
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Messenger.h>

namespace {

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
        BLooper::MessageReceived(message);
    }
};

} // namespace

TEST(Messenger, ReachesTheLooperAndCanLockIt)
{
    RunningLooper running;
    status_t result = B_ERROR;
    BMessenger messenger(running.looper, nullptr, &result);
    EXPECT_EQ(result, B_OK);
    EXPECT_TRUE(messenger.IsValid());
    BLooper* looper = nullptr;
    EXPECT_EQ(messenger.Target(&looper), running.looper);
    EXPECT_EQ(looper, running.looper);
    EXPECT_EQ(messenger.SendMessage('msgr'), B_OK);
    EXPECT_TRUE(running.record->WaitFor(1));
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
    BLooper* target = looper;
    EXPECT_EQ(messenger.Target(&target), nullptr);
    EXPECT_EQ(target, nullptr);
    BMessage reply;
    BMessage ping('ping');
    EXPECT_EQ(messenger.SendMessage(&ping, &reply), B_BAD_PORT_ID);
}

TEST(Messenger, ToARemovedHandlerFailsWithBadHandler)
{
    RunningLooper running;
    BHandler handler("handler");
    ASSERT_TRUE(running.looper->Lock());
    running.looper->AddHandler(&handler);
    running.looper->Unlock();
    BMessenger messenger(&handler);
    EXPECT_TRUE(messenger.IsValid());
    ASSERT_TRUE(running.looper->Lock());
    running.looper->RemoveHandler(&handler);
    running.looper->Unlock();
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('left'), B_BAD_HANDLER);

    status_t result = B_OK;
    BMessenger loose(&handler, nullptr, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);
    EXPECT_FALSE(loose.IsValid());
}

TEST(Messenger, SynchronousSendWaitsForTheReply)
{
    auto* echo = new Echo;
    echo->Run();
    BMessenger messenger(echo);
    BMessage ping('ping');
    ping.AddInt32("value", 41);
    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(&ping, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32('pong'));
    EXPECT_EQ(reply.FindInt32("value"), 42);
    EXPECT_TRUE(reply.IsReply());

    // A message nobody answers comes back as B_MESSAGE_NOT_UNDERSTOOD from
    // the end of the handler chain.
    BMessage other('othr');
    ASSERT_EQ(messenger.SendMessage(&other, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
    ASSERT_TRUE(echo->Lock());
    echo->Quit();
}

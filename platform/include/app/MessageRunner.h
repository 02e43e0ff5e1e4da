// BMessageRunner: sends copies of a message to a messenger, count times (-1:
// without end) at an interval in microseconds, the first one interval after
// construction. One timer thread, shared by all runners, sends the copies.
// Deleting a runner stops it at once: no copy is sent after the destructor
// returns, and copies it sent that are still waiting in the target's queue
// are dropped instead of dispatched.
#pragma once

#include <Message.h>
#include <Messenger.h>

class BMessageRunner {
public:
    BMessageRunner(
        BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
        BMessenger replyTo);
    BMessageRunner(
        BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1);
    virtual ~BMessageRunner();

    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

    // B_OK, or B_BAD_VALUE for a null message, a non-positive interval or a
    // count of 0. GetInfo gives the interval and the copies still to send;
    // it fails with B_BAD_VALUE once all have been sent.
    status_t InitCheck() const;
    status_t SetInterval(bigtime_t interval);
    status_t SetCount(int32 count);
    status_t GetInfo(bigtime_t* interval, int32* count) const;

private:
    void Start(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
        BMessenger replyTo);

    int32 fToken = -1;
    status_t fInitStatus = B_NO_INIT;
};

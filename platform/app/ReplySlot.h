// Where a synchronous BMessenger::SendMessage waits for its reply. The posted
// copy of the message holds the slot; SendReply fills it, and deleting the
// copy unanswered fills it with B_NO_REPLY.
#pragma once

#include <Message.h>

#include "kernel/KillPoint.h"

#include <memory>
#include <mutex>

namespace platform {

struct ReplySlot {
    std::mutex mutex;
    WaitCondition answered;
    bool done = false;
    std::unique_ptr<BMessage> reply;

    // True for the first answer; later ones are duplicates.
    bool Answer(std::unique_ptr<BMessage> message)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done)
                return false;
            done = true;
            reply = std::move(message);
        }
        answered.NotifyAll();
        return true;
    }
};

} // namespace platform

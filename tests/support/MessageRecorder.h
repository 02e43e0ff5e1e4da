// A looper that keeps a copy of every message that reaches it, as the target
// of controls, panels and native windows in tests. Nothing is handled:
// B_QUIT_REQUESTED is kept like any other message (it is what a close box
// sends), so the looper ends only when the test quits it (Stop()).
#pragma once

#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace test {

class MessageRecorder : public BLooper {
public:
    explicit MessageRecorder(const char* name = "recorder");

    // Makes one and runs its thread.
    static MessageRecorder* Start(const char* name = "recorder");
    // Quits it (and deletes it) unless it is gone already.
    void Stop();

    void DispatchMessage(BMessage* message, BHandler* handler) override;

    // Waits until count messages came, or check(messages) holds. On timeout
    // the result says how long it waited and which codes did come, to tell
    // a lost message from a late one.
    [[nodiscard]] ::testing::AssertionResult WaitFor(size_t count, int timeoutMs = 5000);
    [[nodiscard]] ::testing::AssertionResult WaitFor(
        const std::function<bool(const std::vector<BMessage>&)>& check, int timeoutMs = 10000);

    size_t Count();
    BMessage At(size_t index);
    std::vector<BMessage> Messages();
    // The messages with the code what.
    std::vector<BMessage> Messages(uint32 what);
    std::vector<uint32> Codes();

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<BMessage> fMessages;
};

} // namespace test

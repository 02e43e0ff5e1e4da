/*
 * Collects copies of dispatched messages on the looper's thread for a test's thread to wait on and
 * inspect. fLock guards the list and is separate from the looper's own lock, so reading does not
 * need the looper. The readers return copies, which stay valid while more messages arrive.
 */
#include "MessageRecorder.h"

#include <chrono>
#include <string>

namespace test {

MessageRecorder::MessageRecorder(const char* name)
    : BLooper(name)
{
}

MessageRecorder* MessageRecorder::Start(const char* name)
{
    // Must be on the heap, because Quit() deletes the looper.
    auto* recorder = new MessageRecorder(name);
    recorder->Run();
    return recorder;
}

void MessageRecorder::Stop()
{
    // Quit() needs the lock and frees the object, so the recorder must not be touched afterwards.
    if (Lock())
        Quit();
}

void MessageRecorder::DispatchMessage(BMessage* message, BHandler*)
{
    std::lock_guard<std::mutex> guard(fLock);
    fMessages.push_back(*message);
    fChanged.notify_all();
}

::testing::AssertionResult MessageRecorder::WaitFor(size_t count, int timeoutMs)
{
    return WaitFor(
        [count](const std::vector<BMessage>& messages) { return messages.size() >= count; },
        timeoutMs);
}

::testing::AssertionResult MessageRecorder::WaitFor(
    const std::function<bool(const std::vector<BMessage>&)>& check, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(fLock);
    // The check runs with fLock held, so it must not call Count(), At() or Messages() on this
    // recorder; the mutex is not recursive and that would deadlock.
    if (fChanged.wait_for(
            guard, std::chrono::milliseconds(timeoutMs), [&] { return check(fMessages); }))
        return ::testing::AssertionSuccess();
    std::string codes;
    for (const BMessage& message : fMessages) {
        // Unpacks the code from its highest byte: 0x41424344 reads as 'ABCD'.
        const char code[5] = { char(message.what >> 24), char(message.what >> 16),
            char(message.what >> 8), char(message.what), 0 };
        codes += std::string(" '") + code + "'";
    }
    return ::testing::AssertionFailure()
        << "waited " << timeoutMs << " ms; " << fMessages.size() << " messages came:" << codes;
}

size_t MessageRecorder::Count()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fMessages.size();
}

BMessage MessageRecorder::At(size_t index)
{
    std::lock_guard<std::mutex> guard(fLock);
    // Throws std::out_of_range when fewer messages have come.
    return fMessages.at(index);
}

std::vector<BMessage> MessageRecorder::Messages()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fMessages;
}

std::vector<BMessage> MessageRecorder::Messages(uint32 what)
{
    std::vector<BMessage> found;
    for (BMessage& message : Messages()) {
        if (message.what == what)
            found.push_back(message);
    }
    return found;
}

std::vector<uint32> MessageRecorder::Codes()
{
    std::vector<uint32> codes;
    for (const BMessage& message : Messages())
        codes.push_back(message.what);
    return codes;
}

} // namespace test

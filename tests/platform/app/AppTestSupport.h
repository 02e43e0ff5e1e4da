// A looper that records what reaches it, for the application kit's tests.
#pragma once

#include <Looper.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct Received {
    uint32 what;
    int32 sequence; // the "seq" field, -1 when absent
    thread_id thread;
    bool locked;
    bigtime_t when;
};

// Shared with the test so that it survives the looper's deletion.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> messages;
    int32 afterDispatch = 0;
    bool deleted = false;

    // Waits until count messages arrived; false after timeout.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return messages.size() >= count; });
    }
    bool WaitDeleted(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return deleted; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.size();
    }
};

class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(std::shared_ptr<Record> record, const char* name = "recorder")
        : BLooper(name)
        , fRecord(std::move(record))
    {
    }
    ~RecordingLooper() override
    {
        std::lock_guard<std::mutex> lock(fRecord->mutex);
        fRecord->deleted = true;
        fRecord->changed.notify_all();
    }

    void MessageReceived(BMessage* message) override
    {
        int32 sequence = -1;
        message->FindInt32("seq", &sequence);
        std::lock_guard<std::mutex> lock(fRecord->mutex);
        fRecord->messages.push_back(
            { message->what, sequence, find_thread(nullptr), IsLocked(), system_time() });
        fRecord->changed.notify_all();
    }

protected:
    void AfterDispatch() override
    {
        std::lock_guard<std::mutex> lock(fRecord->mutex);
        if (IsLocked())
            fRecord->afterDispatch++;
    }

private:
    std::shared_ptr<Record> fRecord;
};

// Starts a looper and quits it at the end of the scope unless the test did.
struct RunningLooper {
    std::shared_ptr<Record> record = std::make_shared<Record>();
    RecordingLooper* looper = new RecordingLooper(record);
    RunningLooper() { looper->Run(); }
    ~RunningLooper()
    {
        if (looper->Lock())
            looper->Quit();
    }
};

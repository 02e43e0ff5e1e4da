// BMessageRunner: one timer thread serves every runner.
//
// The service keeps the runners' schedules under one mutex. The timer thread
// sends a due copy with the mutex released but marks the runner as sending;
// a runner's destructor removes its schedule and waits while its copy is
// being sent, so no copy is sent after the destructor returns. Copies carry
// the runner's token, and a looper drops a copy whose runner is gone.
//
// The timer thread is a plain system thread, not one of spawn_thread's: it
// cannot be killed, and it never takes a looper lock (posting only pushes to
// a queue).
#include <MessageRunner.h>

#include "app/LooperRecord.h"

#include <condition_variable>
#include <map>
#include <system_error>
#include <thread>

namespace {

struct Schedule {
    BMessenger target;
    BMessenger replyTo;
    BMessage message;
    bigtime_t interval;
    int32 remaining; // -1: without end
    bigtime_t next;
};

class TimerService {
public:
    static TimerService& Get()
    {
        // Never destroyed: its thread runs until the process ends.
        static TimerService* service = new TimerService;
        return *service;
    }

    // The runner's token, or -1 when the timer thread cannot start (no
    // memory or thread left); a later runner tries again.
    int32 Add(Schedule schedule)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fThreadStarted) {
            try {
                std::thread([this] { Loop(); }).detach();
            } catch (const std::system_error&) {
                return -1;
            }
            fThreadStarted = true;
        }
        const int32 token = fNextToken++;
        fSchedules.emplace(token, std::move(schedule));
        fChanged.notify_all();
        return token;
    }

    void Remove(int32 token)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fSchedules.erase(token);
        fSendDone.wait(lock, [&] { return fSending != token; });
    }

    bool Alive(int32 token)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fSchedules.count(token) != 0;
    }

    status_t SetInterval(int32 token, bigtime_t interval)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fSchedules.find(token);
        if (found == fSchedules.end() || interval <= 0)
            return B_BAD_VALUE;
        found->second.interval = interval;
        found->second.next = system_time() + interval;
        fChanged.notify_all();
        return B_OK;
    }

    status_t SetCount(int32 token, int32 count)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fSchedules.find(token);
        if (found == fSchedules.end())
            return B_BAD_VALUE;
        found->second.remaining = count < 0 ? -1 : count;
        fChanged.notify_all();
        return B_OK;
    }

    status_t GetInfo(int32 token, bigtime_t* interval, int32* count)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fSchedules.find(token);
        if (found == fSchedules.end() || found->second.remaining == 0)
            return B_BAD_VALUE;
        if (interval != nullptr)
            *interval = found->second.interval;
        if (count != nullptr)
            *count = found->second.remaining;
        return B_OK;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        while (true) {
            int32 dueToken = -1;
            bigtime_t earliest = B_INFINITE_TIMEOUT;
            for (auto& [token, schedule] : fSchedules) {
                if (schedule.remaining != 0 && schedule.next < earliest) {
                    earliest = schedule.next;
                    dueToken = token;
                }
            }
            const bigtime_t now = system_time();
            if (dueToken < 0) {
                fChanged.wait(lock);
                continue;
            }
            if (earliest > now) {
                fChanged.wait_for(lock, std::chrono::microseconds(earliest - now));
                continue;
            }
            Schedule& schedule = fSchedules.at(dueToken);
            const BMessage copy(schedule.message);
            const BMessenger target = schedule.target;
            const BMessenger replyTo = schedule.replyTo;
            if (schedule.remaining > 0)
                schedule.remaining--;
            // Keep to the beat; after a long stall, start again from now.
            schedule.next += schedule.interval;
            if (schedule.next < now)
                schedule.next = now + schedule.interval;
            fSending = dueToken;
            lock.unlock();
            platform::SendFromRunner(target, copy, replyTo, dueToken);
            lock.lock();
            fSending = -1;
            fSendDone.notify_all();
        }
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::condition_variable fSendDone;
    std::map<int32, Schedule> fSchedules;
    int32 fNextToken = 1;
    int32 fSending = -1;
    bool fThreadStarted = false;
};

} // namespace

namespace platform {

bool MessageRunnerAlive(int32 token)
{
    return TimerService::Get().Alive(token);
}

} // namespace platform

BMessageRunner::BMessageRunner(
    BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
{
    Start(target, message, interval, count, BMessenger());
}

BMessageRunner::BMessageRunner(
    BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
    Start(target, message, interval, count, replyTo);
}

BMessageRunner::BMessageRunner(
    BMessenger target, const BMessage& message, bigtime_t interval, int32 count)
{
    Start(target, &message, interval, count, BMessenger());
}

BMessageRunner::~BMessageRunner()
{
    if (fToken >= 0)
        TimerService::Get().Remove(fToken);
}

void BMessageRunner::Start(
    BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
    if (message == nullptr || interval <= 0 || count == 0) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    Schedule schedule { target, replyTo, *message, interval, count < 0 ? -1 : count,
        system_time() + interval };
    fToken = TimerService::Get().Add(std::move(schedule));
    fInitStatus = fToken >= 0 ? B_OK : B_NO_MORE_THREADS;
}

status_t BMessageRunner::InitCheck() const
{
    return fInitStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
    return fToken < 0 ? B_NO_INIT : TimerService::Get().SetInterval(fToken, interval);
}

status_t BMessageRunner::SetCount(int32 count)
{
    return fToken < 0 ? B_NO_INIT : TimerService::Get().SetCount(fToken, count);
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
    return fToken < 0 ? B_NO_INIT : TimerService::Get().GetInfo(fToken, interval, count);
}

// Threads: records, the registry of ids, spawning, killing and waiting.
//
// Each thread has a ThreadRecord shared between the registry and the thread
// itself. Threads started by spawn_thread run through Trampoline(), which
// waits for resume_thread, runs the function, catches the ThreadKilled that
// ends a killed thread, releases what the thread still holds and records the
// exit value. Other threads (the main thread, threads of libraries) get an
// "adopted" record the first time they ask for their id; they cannot be
// killed, since nothing could unwind them safely.
#include "kernel/Thread.h"

#include "kernel/KillPoint.h"

#include <KernelTestingSeams.h>

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

// Runs threads whose killing is cooperative: kill_thread sets a mark and wakes the target, and the
// target itself throws ThreadKilled when it next checks the mark in a wait, at a kill point or
// before posting. The exception unwinds to Trampoline, which publishes the exit value for
// wait_for_thread. Ids lead to records through one registry under one mutex. A record's stateMutex
// may be taken while the registry mutex is held, as find_thread does, so the registry must not be
// locked by code that holds a stateMutex.
const std::atomic<bool> gNeverKilled { false };

// Moves forward only: resume_thread or kill_thread takes Suspended to Running, and Trampoline
// takes Running to Ended. Adopted records start at Running.
enum class RunState { Suspended, Running, Ended };

struct ThreadRecord {
    thread_id id = 0;
    std::string name; // guarded by Threads().mutex
    int32 priority = B_NORMAL_PRIORITY;
    thread_func func = nullptr;
    void* data = nullptr;
    bool adopted = false;

    // Goes from false to true once and is not cleared, so every later check still sees the kill.
    std::atomic<bool> killMark { false };

    // Guards state and exitValue, and is the mutex that resumed and ended are waited on with.
    std::mutex stateMutex;
    std::condition_variable resumed;
    WaitCondition ended;
    RunState state = RunState::Suspended;
    status_t exitValue = B_OK;

    // The wait in progress, so that kill_thread can wake it.
    std::mutex waitGuard;
    // Set and cleared together with waitingMutex under waitGuard; null while the thread is in no
    // wait that a kill may end.
    std::condition_variable* waitingOn = nullptr;
    std::mutex* waitingMutex = nullptr;

    // Held while the thread posts a message, and by kill_thread to mark it.
    std::mutex postGuard;
};

// Thrown by exit_thread; caught by the trampoline like ThreadKilled.
struct ThreadExit {
    status_t value;
};

// Never destroyed: detached threads may still end while the process exits.
struct ThreadRegistry {
    std::mutex mutex;
    std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>> threads;
    std::deque<thread_id> endedIds; // oldest first; the oldest records are dropped
    // Ids start at 1 and are not reused, so a positive result is an id and a negative one an
    // error. A spawn that fails after taking an id leaves a gap.
    thread_id nextId = 1;
    int32 spawnFailures = 0;
};
ThreadRegistry& Threads()
{
    static ThreadRegistry* registry = new ThreadRegistry;
    return *registry;
}
// An ended thread's record stays for a while so that a late wait_for_thread can still read its
// exit value.
constexpr size_t kEndedRecordsKept = 1024;
std::atomic<ThreadEndHook> gEndHook { nullptr };

// A borrowed pointer: Trampoline's parameter or tAdopted holds the share that keeps the record
// alive. Null in a thread that has not been adopted yet.
__thread ThreadRecord* tRecord = nullptr;
// A count rather than a flag, so that nested KillPointsDeferred objects work: kills stay deferred
// until the outermost one is gone.
__thread int32 tKillDeferral = 0;

// True when a kill may end the calling thread here.
bool MayEndHere()
{
    // Throwing out of a destructor while another exception unwinds would end the program through
    // std::terminate.
    return tKillDeferral == 0 && std::uncaught_exceptions() == 0;
}

// Keeps an adopted thread's record registered for the thread's lifetime.
struct AdoptedRecord {
    std::shared_ptr<ThreadRecord> record;
    ~AdoptedRecord()
    {
        if (!record)
            return;
        std::lock_guard<std::mutex> registry(Threads().mutex);
        Threads().threads.erase(record->id);
        tRecord = nullptr;
    }
};
thread_local AdoptedRecord tAdopted;

// Only an adopted thread gets past the first check, and only once, because Trampoline sets tRecord
// before a spawned thread's function runs.
ThreadRecord* CurrentRecord()
{
    if (tRecord != nullptr)
        return tRecord;
    auto record = std::make_shared<ThreadRecord>();
    record->adopted = true;
    record->state = RunState::Running;
    char name[B_OS_NAME_LENGTH] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0)
        record->name = name;
    {
        // The record is filled in before it is registered, so other threads cannot find one that
        // is half built.
        std::lock_guard<std::mutex> registry(Threads().mutex);
        record->id = Threads().nextId++;
        Threads().threads[record->id] = record;
    }
    tAdopted.record = record;
    tRecord = record.get();
    return tRecord;
}

// Returns a share of the record, so the caller may go on using it after the registry lock is
// released, even if the entry is erased meanwhile.
std::shared_ptr<ThreadRecord> FindRecord(thread_id id)
{
    std::lock_guard<std::mutex> registry(Threads().mutex);
    auto found = Threads().threads.find(id);
    return found == Threads().threads.end() ? nullptr : found->second;
}

void RememberEnded(thread_id id)
{
    std::lock_guard<std::mutex> registry(Threads().mutex);
    Threads().endedIds.push_back(id);
    // When the 1025th thread ends, the oldest ended record goes, and its id is from then on
    // unknown to wait_for_thread.
    while (Threads().endedIds.size() > kEndedRecordsKept) {
        Threads().threads.erase(Threads().endedIds.front());
        Threads().endedIds.pop_front();
    }
}

// Holds its own share of the record, so the record outlives its registry entry if need be. Only
// the two exceptions below are caught; any other that leaves the thread's function ends the
// program.
void Trampoline(std::shared_ptr<ThreadRecord> record)
{
    tRecord = record.get();
    tKillMark = &record->killMark;
    {
        std::unique_lock<std::mutex> lock(record->stateMutex);
        record->resumed.wait(lock, [&] { return record->state != RunState::Suspended; });
    }
    status_t result = B_INTERRUPTED;
    try {
        // A thread killed before it was resumed skips its function, and its exit value stays
        // B_INTERRUPTED.
        if (!record->killMark.load())
            result = record->func(record->data);
    } catch (const ThreadKilled&) {
        result = B_INTERRUPTED;
    } catch (const ThreadExit& exit) {
        result = exit.value;
    }
    // From here on the thread only cleans up: no kill point may end it.
    tKillMark = &gNeverKilled;
    // Runs before the state becomes Ended, so a thread released from wait_for_thread finds the
    // hook's work done.
    if (ThreadEndHook hook = gEndHook.load())
        hook();
    {
        std::lock_guard<std::mutex> lock(record->stateMutex);
        record->state = RunState::Ended;
        record->exitValue = result;
    }
    record->ended.NotifyAll();
    // Comes after the state is Ended, so trimming the old records cannot drop a thread that is
    // still running.
    RememberEnded(record->id);
    tRecord = nullptr;
}

} // namespace

__thread const std::atomic<bool>* tKillMark = &gNeverKilled;

KillPointsDeferred::KillPointsDeferred()
{
    tKillDeferral++;
}

KillPointsDeferred::~KillPointsDeferred()
{
    tKillDeferral--;
}

// Returns normally when no kill is due or it has to be put off; otherwise it throws and does not
// return.
void EndKilledThread()
{
    if (!MayEndHere())
        return; // unwinding already, or in a teardown path: must not throw
    if (tRecord == nullptr || tRecord->adopted || !tRecord->killMark.load())
        return;
    throw ThreadKilled {};
}

void FailNextSpawns(int32 count)
{
    std::lock_guard<std::mutex> registry(Threads().mutex);
    Threads().spawnFailures = count;
}

void SetThreadEndHook(ThreadEndHook hook)
{
    gEndHook.store(hook);
}

bool IsPlatformThread()
{
    return tRecord != nullptr && !tRecord->adopted;
}

// Turns a relative timeout into a point on system_time()'s clock. At time 1000 a timeout of 500
// gives 1500, and a negative one gives 1000, which has already passed.
bigtime_t DeadlineAfter(bigtime_t timeout)
{
    if (timeout >= B_INFINITE_TIMEOUT)
        return B_INFINITE_TIMEOUT;
    if (timeout < 0)
        timeout = 0;
    const bigtime_t now = system_time();
    // Compares by subtraction because now + timeout could overflow; a sum beyond the limit becomes
    // an endless wait.
    return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

// Waits register themselves in the thread's record while they sleep; the
// order is always the caller's mutex, then waitGuard. kill_thread takes
// waitGuard and only tries the caller's mutex, so the two never deadlock, and
// it notifies with that mutex held, so the wake-up cannot fall between the
// waiter's check of its mark and its sleep.
status_t WaitCondition::WaitUntil(std::unique_lock<std::mutex>& lock, bigtime_t deadline)
{
    ThreadRecord* self = tRecord;
    // Decided once, so that registering, checking the mark and throwing all agree.
    const bool killable = self != nullptr && !self->adopted && MayEndHere();
    struct Registration {
        ThreadRecord* self;
        Registration(ThreadRecord* record, std::condition_variable* condition, std::mutex* mutex)
            : self(record)
        {
            if (self == nullptr)
                return;
            std::lock_guard<std::mutex> guard(self->waitGuard);
            self->waitingOn = condition;
            self->waitingMutex = mutex;
        }
        ~Registration()
        {
            if (self == nullptr)
                return;
            std::lock_guard<std::mutex> guard(self->waitGuard);
            self->waitingOn = nullptr;
            self->waitingMutex = nullptr;
        }
    };

    status_t result = B_OK;
    {
        Registration registration(killable ? self : nullptr, &fCondition, lock.mutex());
        // Checked after registering: an earlier kill is seen here, and a later one finds the
        // registration and must wait for the caller's mutex, which is released only by the sleep
        // itself.
        if (killable && self->killMark.load())
            result = B_INTERRUPTED;
        else if (deadline == B_INFINITE_TIMEOUT)
            fCondition.wait(lock);
        else {
            const bigtime_t now = system_time();
            if (now >= deadline)
                result = B_TIMED_OUT;
            else
                fCondition.wait_for(lock, std::chrono::microseconds(deadline - now));
            // A wake-up at or past the deadline counts as a timeout. With a deadline of 5000 and a
            // start at 4200 the sleep is at most 800 microseconds, and a wake at 4700 gives B_OK.
            if (result == B_OK && system_time() >= deadline)
                result = B_TIMED_OUT;
        }
    }
    // Thrown after the registration is gone and with the caller's mutex locked again, so the
    // caller's unique_lock releases it during unwinding.
    if (killable && self->killMark.load())
        throw ThreadKilled {};
    return result;
}

PostingGuard::PostingGuard()
{
    ThreadRecord* self = tRecord;
    if (self == nullptr || self->adopted)
        return;
    // kill_thread sets the mark under this same mutex, so a post either finishes before the mark
    // is set or sees it here.
    self->postGuard.lock();
    fMutex = &self->postGuard;
    if (self->killMark.load()) {
        fAllowed = false;
        if (MayEndHere()) {
            // Unlocked by hand because a constructor that throws does not get its destructor run.
            fMutex->unlock();
            fMutex = nullptr;
            throw ThreadKilled {};
        }
    }
}

PostingGuard::~PostingGuard()
{
    if (fMutex != nullptr)
        fMutex->unlock();
}

} // namespace platform

using platform::RunState;
using platform::ThreadRecord;

// Returns the new id, or a negative error. The thread exists at once but stays suspended until
// resume_thread, wait_for_thread or kill_thread lets it go.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data)
{
    if (func == nullptr)
        return B_BAD_VALUE;
    platform::KillPoint();
    auto record = std::make_shared<ThreadRecord>();
    record->func = func;
    record->data = data;
    record->priority = priority;
    record->name = name != nullptr ? std::string(name).substr(0, B_OS_NAME_LENGTH - 1) : "";
    {
        std::lock_guard<std::mutex> registry(platform::Threads().mutex);
        if (platform::Threads().spawnFailures > 0) {
            platform::Threads().spawnFailures--;
            return B_NO_MORE_THREADS;
        }
        // Registered before the thread is started; if the start fails, the handler below takes the
        // entry out again.
        record->id = platform::Threads().nextId++;
        platform::Threads().threads[record->id] = record;
    }
    try {
        std::thread thread(platform::Trampoline, record);
        if (!record->name.empty()) {
            // Linux allows 15 bytes and a terminating zero for a thread's name and rejects longer
            // ones. The record keeps the longer name.
            std::string shortName = record->name.substr(0, 15);
            pthread_setname_np(thread.native_handle(), shortName.c_str());
        }
        thread.detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> registry(platform::Threads().mutex);
        platform::Threads().threads.erase(record->id);
        return B_NO_MORE_THREADS;
    }
    return record->id;
}

status_t resume_thread(thread_id thread)
{
    auto record = platform::FindRecord(thread);
    if (!record || record->adopted)
        return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> lock(record->stateMutex);
    if (record->state == RunState::Ended)
        return B_BAD_THREAD_ID;
    if (record->state != RunState::Suspended)
        return B_BAD_THREAD_STATE;
    record->state = RunState::Running;
    record->resumed.notify_all();
    return B_OK;
}

// Asks the thread to end and returns without waiting for it; wait_for_thread tells when it is
// gone.
status_t kill_thread(thread_id thread)
{
    auto record = platform::FindRecord(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    if (record->adopted)
        return B_NOT_ALLOWED;
    {
        std::lock_guard<std::mutex> lock(record->stateMutex);
        if (record->state == RunState::Ended)
            return B_BAD_THREAD_ID;
    }
    {
        // Waits for a post in progress, so once this block is left the target can start no post
        // that is allowed.
        std::lock_guard<std::mutex> posting(record->postGuard);
        record->killMark.store(true);
    }
    {
        // A thread never resumed starts only to end at once.
        std::lock_guard<std::mutex> lock(record->stateMutex);
        if (record->state == RunState::Suspended) {
            record->state = RunState::Running;
            record->resumed.notify_all();
        }
    }
    for (;;) {
        std::unique_lock<std::mutex> guard(record->waitGuard);
        // Not in a killable wait, so there is nobody to wake; the target finds the mark at its
        // next check.
        if (record->waitingOn == nullptr)
            break;
        if (record->waitingMutex->try_lock()) {
            record->waitingOn->notify_all();
            record->waitingMutex->unlock();
            break;
        }
        // The waiter holds its mutex while it needs waitGuard to deregister, so keeping waitGuard
        // here would block it. Letting go and trying again lets one side move on.
        guard.unlock();
        std::this_thread::yield();
    }
    return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
    auto record = platform::FindRecord(thread);
    if (!record || record->adopted)
        return B_BAD_THREAD_ID;
    // A thread waiting for its own end would wait for good.
    if (record.get() == platform::tRecord)
        return B_DONT_DO_THAT;
    // Starts a thread that is still suspended, which could otherwise not end. For a running or
    // ended thread the call only returns an error, which is ignored.
    resume_thread(thread);
    std::unique_lock<std::mutex> lock(record->stateMutex);
    record->ended.WaitFor(lock, [&] { return record->state == RunState::Ended; });
    if (exitValue != nullptr)
        *exitValue = record->exitValue;
    return B_OK;
}

// Throws so that the destructors on the thread's stack run on the way to Trampoline. In an adopted
// thread, or during unwinding, it simply returns.
void exit_thread(status_t exitValue)
{
    if (platform::IsPlatformThread() && std::uncaught_exceptions() == 0)
        throw platform::ThreadExit { exitValue };
}

// A null name asks for the caller's own id and adopts the caller if needed. Otherwise the lowest
// id among threads of that name that have not ended wins: of 7 and 3 it gives 3.
thread_id find_thread(const char* name)
{
    if (name == nullptr)
        return platform::CurrentRecord()->id;
    std::lock_guard<std::mutex> registry(platform::Threads().mutex);
    // The negative error doubles as the mark for nothing found yet, which the test best < 0 relies
    // on.
    thread_id best = B_NAME_NOT_FOUND;
    for (const auto& [id, record] : platform::Threads().threads) {
        if (record->name != name)
            continue;
        std::lock_guard<std::mutex> lock(record->stateMutex);
        if (record->state != RunState::Ended && (best < 0 || id < best))
            best = id;
    }
    return best;
}

status_t rename_thread(thread_id thread, const char* newName)
{
    if (newName == nullptr)
        return B_BAD_VALUE;
    auto record = platform::FindRecord(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> registry(platform::Threads().mutex);
    record->name = std::string(newName).substr(0, B_OS_NAME_LENGTH - 1);
    return B_OK;
}

// On success the result is the previous priority, not B_OK, so callers must test for a negative
// value.
status_t set_thread_priority(thread_id thread, int32 newPriority)
{
    auto record = platform::FindRecord(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    if (newPriority < 1)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> registry(platform::Threads().mutex);
    const int32 old = record->priority;
    record->priority = newPriority;
    return old;
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
    if (info == nullptr)
        return B_BAD_VALUE;
    auto record = platform::FindRecord(thread);
    if (!record)
        return B_BAD_THREAD_ID;
    // Built in a local copy, so the caller's struct stays untouched on failure. The zeroed start
    // also supplies the name's last zero, which strncpy leaves out when the name fills the room.
    thread_info result {};
    result.thread = record->id;
    result.team = 1;
    {
        std::lock_guard<std::mutex> lock(record->stateMutex);
        if (record->state == RunState::Ended)
            return B_BAD_THREAD_ID;
        result.state = record->state == RunState::Suspended ? B_THREAD_SUSPENDED : B_THREAD_RUNNING;
    }
    {
        std::lock_guard<std::mutex> registry(platform::Threads().mutex);
        std::strncpy(result.name, record->name.c_str(), sizeof(result.name) - 1);
        result.priority = record->priority;
    }
    *info = result;
    return B_OK;
}

status_t snooze(bigtime_t microseconds)
{
    platform::KillPoint();
    if (microseconds <= 0)
        return B_OK;
    std::mutex mutex;
    platform::WaitCondition never;
    std::unique_lock<std::mutex> lock(mutex);
    const bigtime_t deadline = platform::DeadlineAfter(microseconds);
    // Nobody else can reach this condition, so only the deadline or a kill ends the loop; a B_OK
    // from an early wake-up just sleeps again until the same deadline.
    while (never.WaitUntil(lock, deadline) != B_TIMED_OUT) { }
    return B_OK;
}

// Uses the steady clock, so setting the machine's date does not shift deadlines. The values are
// good for differences, not for telling the time of day.
bigtime_t system_time()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

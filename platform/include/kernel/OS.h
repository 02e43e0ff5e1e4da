// Kernel services: threads, sleeping and the clock.
//
// Threads are real system threads with a record of their own (id, name,
// priority, state). A spawned thread starts suspended and runs once
// resume_thread() is called. Priorities are recorded and reported but not
// applied to the system scheduler: a busy loop at a real-time priority would
// starve the rest of the desktop.
//
// kill_thread() is deferred and safe. It marks the thread and returns at
// once; the marked thread ends at its next platform call (taking a lock,
// posting, drawing, setting a control, snooze, or any other platform wait,
// which wakes up for it). Before the thread is gone, every looper lock it
// still holds is released. A killed thread posts nothing more.
#pragma once

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 team_id;
typedef int32 (*thread_func)(void* data);

constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;
constexpr int32 B_OS_NAME_LENGTH = 32;

enum {
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120,
};

enum thread_state {
    B_THREAD_RUNNING = 1,
    B_THREAD_READY,
    B_THREAD_RECEIVING,
    B_THREAD_ASLEEP,
    B_THREAD_SUSPENDED,
    B_THREAD_WAITING,
};

struct thread_info {
    thread_id thread;
    team_id team;
    char name[B_OS_NAME_LENGTH];
    thread_state state;
    int32 priority;
};

// Creates a suspended thread that will run func(data). Returns its id (above
// 0), or B_NO_MORE_THREADS / B_BAD_VALUE (below 1) when it cannot.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);

// Starts a thread made by spawn_thread. B_BAD_THREAD_STATE if it already runs.
status_t resume_thread(thread_id thread);

// Marks the thread to end at its next platform call and returns B_OK at once;
// B_BAD_THREAD_ID for a thread that has ended or never existed; B_NOT_ALLOWED
// for a thread the layer did not start (the main thread).
status_t kill_thread(thread_id thread);

// Waits until the thread has ended and stores its exit value (the result of
// its function; B_INTERRUPTED when it was killed). A thread that was never
// resumed is resumed first. B_BAD_THREAD_ID for an unknown id.
status_t wait_for_thread(thread_id thread, status_t* exitValue);

// Ends the calling thread (one started by spawn_thread) with the given value.
void exit_thread(status_t exitValue);

// The id of the live thread with that name, or of the calling thread when
// name is null (every thread, the main one too, has an id).
// B_NAME_NOT_FOUND when no thread has the name.
thread_id find_thread(const char* name);

status_t rename_thread(thread_id thread, const char* newName);
status_t set_thread_priority(thread_id thread, int32 newPriority);
status_t get_thread_info(thread_id thread, thread_info* info);

// Sleeps for the given number of microseconds. A killed thread ends here.
status_t snooze(bigtime_t microseconds);

// Microseconds since an arbitrary start, never going backwards.
bigtime_t system_time();

// Kernel kit: semaphores, threads and time.
#pragma once

#include <SupportDefs.h>

typedef int32 sem_id;
typedef int32 thread_id;
typedef int32 (*thread_func)(void* data);

// Thread priorities. They are hints: a priority the system refuses is not an
// error, the thread then runs at the normal one.
enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
};

// Flags of acquire_sem_etc.
enum {
	B_RELATIVE_TIMEOUT = 0x8,
	B_ABSOLUTE_TIMEOUT = 0x10,
};

// A semaphore counts tokens. Every call on a deleted or unknown id fails with
// B_BAD_SEM_ID; deleting a semaphore wakes its waiters with that error.
sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
// Takes count tokens at once; with a timeout flag gives up with B_TIMED_OUT
// after timeout microseconds (relative) or at system_time() == timeout
// (absolute).
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t get_sem_count(sem_id sem, int32* count);

// Threads start suspended: resume_thread lets them run. wait_for_thread
// resumes a suspended thread, waits for its end and hands back what its
// function returned; a thread can be waited for once.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// With a null name, the calling thread's id.
thread_id find_thread(const char* name);

status_t snooze(bigtime_t microseconds);
// Microseconds on a clock that never goes back, counted since boot.
bigtime_t system_time();

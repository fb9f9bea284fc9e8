// Threads the kits start for themselves.
#pragma once

#include <functional>

#include <OS.h>

// Names the calling thread for debuggers (at most 15 characters show).
void name_current_thread(const char* name);

// Runs body on a new, named thread that nobody waits for. Returns its id, or
// B_NO_MORE_THREADS.
thread_id start_detached_thread(const char* name, std::function<void()> body);

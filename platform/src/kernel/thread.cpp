/*
 * Builds the kernel kit's threads on detached standard threads. A spawned thread starts at once
 * but parks in run_thread() until resume_thread() or wait_for_thread() lets it go; its result then
 * stays in a shared record until a waiter collects it and drops the id from the table. Threads
 * from start_detached_thread() draw ids from the same counter but never enter the table, so they
 * cannot be resumed, waited for or found by name.
 */
#include <OS.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "kit_threads.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/threading.h>
#endif

namespace {

struct ThreadRecord {
	thread_func function;
	void* data;
	std::string name;
	int32 priority;

	// Guards resumed, finished and result; the fields above are set before the thread starts and
	// stay unchanged.
	std::mutex lock;
	std::condition_variable changed;
	bool resumed = false;
	bool finished = false;
	int32 result = 0;
};

using ThreadPtr = std::shared_ptr<ThreadRecord>;

std::atomic<thread_id> nextThreadId{1};

thread_id new_thread_id()
{
	thread_id id = nextThreadId.load();
	do {
		// Stopping at the maximum keeps id + 1 from overflowing and ids from being reused. A
		// failed exchange reloads id, so the check runs again on the fresh value.
		if (id == std::numeric_limits<thread_id>::max())
			return B_NO_MORE_THREADS;
	} while (!nextThreadId.compare_exchange_weak(id, id + 1));
	return id;
}

// Zero means that this thread has no id yet; real ids start at 1.
thread_local thread_id currentThreadId = 0;

// Spawned threads that have not been waited for, by id.
class ThreadTable {
public:
	void add(thread_id id, ThreadPtr thread)
	{
		std::lock_guard guard(fLock);
		fThreads.emplace(id, std::move(thread));
	}

	ThreadPtr find(thread_id id)
	{
		std::lock_guard guard(fLock);
		auto found = fThreads.find(id);
		// The caller gets its own share of the record, which stays valid even if another thread
		// removes the id meanwhile.
		return found != fThreads.end() ? found->second : nullptr;
	}

	void remove(thread_id id)
	{
		std::lock_guard guard(fLock);
		fThreads.erase(id);
	}

	thread_id findByName(const std::string& name)
	{
		std::lock_guard guard(fLock);
		// The map has no order, so when several threads share a name any of them may be returned.
		for (const auto& [id, thread] : fThreads) {
			if (thread->name == name)
				return id;
		}
		return B_NAME_NOT_FOUND;
	}

private:
	std::mutex fLock;
	std::unordered_map<thread_id, ThreadPtr> fThreads;
};

// Never destroyed: threads may still run while the process exits.
ThreadTable& threads()
{
	static ThreadTable* table = new ThreadTable;
	return *table;
}

// Priorities above normal need privileges; without them the thread keeps the
// normal one.
void apply_priority(int32 priority)
{
	// A higher priority means a lower nice value: five above normal gives -5, and anything beyond
	// twenty above stays at -20. The subtraction is done in 64 bits so that extreme priorities
	// cannot overflow.
	const int nice = int(std::clamp<int64>(int64(B_NORMAL_PRIORITY) - priority, -20, 19));
	[[maybe_unused]] const int refused = setpriority(PRIO_PROCESS, gettid(), nice);
}

void run_thread(thread_id id, const ThreadPtr& thread)
{
	currentThreadId = id;
	name_current_thread(thread->name.c_str());
	apply_priority(thread->priority);
	{
		std::unique_lock guard(thread->lock);
		// The flag is checked before sleeping, so a resume that came earlier is not lost.
		thread->changed.wait(guard, [&] { return thread->resumed; });
	}
	const int32 result = thread->function(thread->data);
	{
		std::lock_guard guard(thread->lock);
		// Stored before finished is set, under the same lock, so a waiter that sees finished also
		// sees the result.
		thread->result = result;
		thread->finished = true;
	}
	thread->changed.notify_all();
}

} // namespace

void name_current_thread(const char* name)
{
	char shortName[16] = {};
	// Copies at most 15 characters; the zero-filled array supplies the terminator. Longer names
	// would be refused by pthread_setname_np().
	std::copy_n(name, strnlen(name, 15), shortName);
#ifdef __EMSCRIPTEN__
	// The browser's C library names its workers its own way.
	emscripten_set_thread_name(pthread_self(), shortName);
#else
	pthread_setname_np(pthread_self(), shortName);
#endif
}

thread_id start_detached_thread(const char* name, std::function<void()> body)
{
	const thread_id id = new_thread_id();
	if (id < 0)
		return id;
	try {
		std::thread([id, threadName = std::string(name), work = std::move(body)] {
			currentThreadId = id;
			name_current_thread(threadName.c_str());
			work();
		}).detach();
	} catch (const std::system_error&) {
		return B_NO_MORE_THREADS;
	}
	return id;
}

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;
	const thread_id id = new_thread_id();
	if (id < 0)
		return id;
	auto thread = std::make_shared<ThreadRecord>();
	thread->function = function;
	thread->data = data;
	thread->name = name != nullptr ? name : "";
	thread->priority = priority;
	try {
		// The thread may run before it is in the table, but it cannot get past its wait for
		// resumed, which is set only through the table. If creation fails, no entry is left
		// behind.
		std::thread(run_thread, id, thread).detach();
	} catch (const std::system_error&) {
		return B_NO_MORE_THREADS;
	}
	threads().add(id, std::move(thread));
	return id;
}

status_t resume_thread(thread_id id)
{
	ThreadPtr thread = threads().find(id);
	if (thread == nullptr)
		return B_BAD_THREAD_ID;
	{
		std::lock_guard guard(thread->lock);
		thread->resumed = true;
	}
	thread->changed.notify_all();
	return B_OK;
}

status_t wait_for_thread(thread_id id, status_t* returnValue)
{
	// A thread waiting for its own end would never return.
	if (id == find_thread(nullptr))
		return B_NOT_ALLOWED;
	// Waiting also starts a thread that was never resumed; otherwise it could not finish.
	if (resume_thread(id) != B_OK)
		return B_BAD_THREAD_ID;
	ThreadPtr thread = threads().find(id);
	// Another waiter may have collected the thread since the call above.
	if (thread == nullptr)
		return B_BAD_THREAD_ID;
	int32 result;
	{
		std::unique_lock guard(thread->lock);
		thread->changed.wait(guard, [&] { return thread->finished; });
		result = thread->result;
	}
	// From here on the id is unknown, and a later wait gets B_BAD_THREAD_ID. A waiter already
	// holding the record still gets the result.
	threads().remove(id);
	if (returnValue != nullptr)
		*returnValue = result;
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name != nullptr)
		return threads().findByName(name);
	// Threads the kit did not start get an id the first time they ask.
	if (currentThreadId == 0)
		currentThreadId = new_thread_id();
	return currentThreadId;
}

status_t snooze(bigtime_t microseconds)
{
	// Zero and negative times return at once.
	if (microseconds > 0)
		std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
	return B_OK;
}

bigtime_t system_time()
{
	using namespace std::chrono;
	// Uses the same clock as deadline_for(), so system_time() + 5000 works as an absolute timeout
	// 5 ms ahead.
	return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

#include <OS.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "deadline.h"

namespace {

// Tokens go to waiters in the order they came: a thread that releases and
// at once acquires again cannot take the token back from a thread already
// waiting for it, so no waiter starves.
struct Semaphore {
	struct Waiter {
		int32 wanted;
		bool granted = false;
	};

	explicit Semaphore(int32 initialCount) : count(initialCount) {}

	// Hands the free tokens to the waiters at the head of the line; the
	// caller holds the lock and notifies.
	void grant()
	{
		while (!waiters.empty() && waiters.front()->wanted <= count) {
			count -= waiters.front()->wanted;
			waiters.front()->granted = true;
			waiters.pop_front();
		}
	}

	std::mutex lock;
	std::condition_variable changed;
	int32 count;
	std::list<Waiter*> waiters;
	bool deleted = false;
};

using SemaphorePtr = std::shared_ptr<Semaphore>;

// Ids are never handed out twice, so a stale id cannot reach a newer
// semaphore.
class SemaphoreTable {
public:
	sem_id add(SemaphorePtr semaphore)
	{
		std::lock_guard guard(fLock);
		if (fNextId == std::numeric_limits<sem_id>::max())
			return B_NO_MORE_SEMS;
		const sem_id id = fNextId++;
		fSemaphores.emplace(id, std::move(semaphore));
		return id;
	}

	SemaphorePtr find(sem_id id)
	{
		std::lock_guard guard(fLock);
		auto found = fSemaphores.find(id);
		return found != fSemaphores.end() ? found->second : nullptr;
	}

	SemaphorePtr remove(sem_id id)
	{
		std::lock_guard guard(fLock);
		auto found = fSemaphores.find(id);
		if (found == fSemaphores.end())
			return nullptr;
		SemaphorePtr semaphore = std::move(found->second);
		fSemaphores.erase(found);
		return semaphore;
	}

private:
	std::mutex fLock;
	std::unordered_map<sem_id, SemaphorePtr> fSemaphores;
	sem_id fNextId = 1;
};

// Never destroyed: threads may still use semaphores while the process exits.
SemaphoreTable& semaphores()
{
	static SemaphoreTable* table = new SemaphoreTable;
	return *table;
}

} // namespace

sem_id create_sem(int32 count, const char*)
{
	if (count < 0)
		return B_BAD_VALUE;
	return semaphores().add(std::make_shared<Semaphore>(count));
}

status_t delete_sem(sem_id sem)
{
	SemaphorePtr semaphore = semaphores().remove(sem);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	{
		std::lock_guard guard(semaphore->lock);
		semaphore->deleted = true;
		semaphore->waiters.clear();
	}
	semaphore->changed.notify_all();
	return B_OK;
}

status_t acquire_sem(sem_id sem)
{
	return acquire_sem_etc(sem, 1, 0, 0);
}

status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout)
{
	if (count < 1)
		return B_BAD_VALUE;
	SemaphorePtr semaphore = semaphores().find(sem);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	std::unique_lock guard(semaphore->lock);
	if (semaphore->deleted)
		return B_BAD_SEM_ID;
	if (semaphore->waiters.empty() && semaphore->count >= count) {
		semaphore->count -= count;
		return B_OK;
	}
	Semaphore::Waiter waiter{count};
	const auto place = semaphore->waiters.insert(semaphore->waiters.end(), &waiter);
	auto ready = [&] { return semaphore->deleted || waiter.granted; };
	if ((flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) == 0)
		semaphore->changed.wait(guard, ready);
	else if (!semaphore->changed.wait_until(guard, deadline_for(flags, timeout), ready)) {
		// Leaving the head of the line may let those behind take tokens.
		semaphore->waiters.erase(place);
		semaphore->grant();
		semaphore->changed.notify_all();
		return B_TIMED_OUT;
	}
	return waiter.granted ? B_OK : B_BAD_SEM_ID;
}

status_t release_sem(sem_id sem)
{
	SemaphorePtr semaphore = semaphores().find(sem);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	{
		std::lock_guard guard(semaphore->lock);
		if (semaphore->deleted)
			return B_BAD_SEM_ID;
		if (semaphore->count == std::numeric_limits<int32>::max())
			return B_BAD_VALUE;
		semaphore->count++;
		semaphore->grant();
	}
	semaphore->changed.notify_all();
	return B_OK;
}

status_t get_sem_count(sem_id sem, int32* count)
{
	if (count == nullptr)
		return B_BAD_VALUE;
	SemaphorePtr semaphore = semaphores().find(sem);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	std::lock_guard guard(semaphore->lock);
	if (semaphore->deleted)
		return B_BAD_SEM_ID;
	// Below zero by the tokens the waiting threads still want, which can
	// add up to more than an int32 holds.
	int64 available = semaphore->count;
	for (const Semaphore::Waiter* waiter : semaphore->waiters)
		available -= waiter->wanted;
	*count = int32(std::max<int64>(available, std::numeric_limits<int32>::min()));
	return B_OK;
}

/*
 * Brings a window's direct-access states to its hook on one dedicated thread. Push() overwrites a
 * single pending state and hands out a rising ticket; run() takes the newest, waits for its
 * prerequisites, and turns the difference from the last delivered state into hook calls. fLock
 * guards the pending state and the counters and is released while the hook runs, so the hook
 * itself may push.
 */
#include "DirectConnection.h"

#include <chrono>

#include <DirectWindow.h>

#include "app/activity.h"
#include "kernel/kit_threads.h"

DirectConnection::DirectConnection(BDirectWindow* window)
	: fWindow(window), fThread([this] { run(); }), fThreadId(fThread.get_id())
{
}

DirectConnection::~DirectConnection()
{
	Close();
}

uint64 DirectConnection::Push(const DirectState& state, std::vector<Prerequisite> after)
{
	std::lock_guard guard(fLock);
	// After Close() nothing is queued; the ticket returned already counts as delivered, so waiting
	// for it does not block.
	if (fClosed)
		return fPushed;
	fPending = state;
	fAfter = std::move(after);
	activity_add();
	fChanged.notify_all();
	return ++fPushed;
}

void DirectConnection::WaitDelivered(uint64 ticket)
{
	// The hook runs on this thread, and fDelivered advances only after it returns: waiting here
	// would never end.
	if (std::this_thread::get_id() == fThreadId)
		return;
	std::unique_lock guard(fLock);
	fChanged.wait(guard, [&] { return fDelivered >= ticket; });
}

bool DirectConnection::delivered(uint64 ticket)
{
	std::lock_guard guard(fLock);
	return fDelivered >= ticket;
}

bool DirectConnection::waitForPrerequisites(const std::vector<Prerequisite>& after, uint64 ticket)
{
	for (const Prerequisite& prerequisite : after) {
		while (!prerequisite.connection->delivered(prerequisite.ticket)) {
			{
				std::lock_guard guard(fLock);
				// A newer push replaces the prerequisites too, so this wait is given up and run()
				// starts over with the new ticket.
				if (fClosed || fPushed != ticket)
					return false;
			}
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
	}
	return true;
}

void DirectConnection::Close()
{
	{
		std::lock_guard guard(fLock);
		if (fClosed)
			return;
		fClosed = true;
		// Settles the activity of pushes that will not be delivered, and marks them delivered so
		// that their waiters wake.
		activity_done(int64(fPushed - fDelivered));
		fDelivered = fPushed;
	}
	fChanged.notify_all();
	fThread.join();
}

void DirectConnection::run()
{
	name_current_thread("direct connect");
	std::unique_lock guard(fLock);
	while (true) {
		fChanged.wait(guard, [&] { return fClosed || fPushed > fDelivered; });
		if (fClosed)
			return;
		const uint64 ticket = fPushed;
		const DirectState target = fPending;
		const std::vector<Prerequisite> after = fAfter;
		guard.unlock();
		if (!waitForPrerequisites(after, ticket)) {
			guard.lock();
			continue;
		}
		deliver(target);
		guard.lock();
		// Close() has already settled the counts, so they must not be settled again here.
		if (fClosed)
			return;
		// Merged pushes are settled together: with 3 delivered and ticket 5 done, two activities
		// end.
		activity_done(int64(ticket - fDelivered));
		fDelivered = ticket;
		fChanged.notify_all();
	}
}

void DirectConnection::deliver(const DirectState& target)
{
	// A changed buffer needs STOP for the old one, then START for the new; the same buffer gets
	// only MODIFY.
	const bool stop = fLast.connected && (!target.connected || !fLast.sameBuffer(target));
	if (stop)
		call(B_DIRECT_STOP, fLast);
	if (target.connected)
		call(stop || !fLast.connected ? B_DIRECT_START : B_DIRECT_MODIFY, target);
	fLast = target;
}

void DirectConnection::call(direct_buffer_state state, const DirectState& info)
{
	if (state == B_DIRECT_MODIFY && info == fLast)
		return;
	direct_buffer_info record = {};
	record.buffer_state = state;
	record.bits = info.bits;
	record.bytes_per_row = info.bytesPerRow;
	record.bits_per_pixel = info.bitsPerPixel;
	record.pixel_format = info.format;
	record.clip_list_count = info.clipCount;
	record.window_bounds = info.windowBounds;
	record.clip_bounds = info.clipBounds;
	fWindow->DirectConnected(&record);
}

// The thread that brings a direct window the frame-buffer states the screen
// pushes, as START, MODIFY and STOP calls of its hook. States pushed while a
// call runs are merged: the window hears of the latest.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "screen/DirectState.h"

class BDirectWindow;

class DirectConnection {
public:
	explicit DirectConnection(BDirectWindow* window);
	~DirectConnection();
	DirectConnection(const DirectConnection&) = delete;
	DirectConnection& operator=(const DirectConnection&) = delete;

	// Another connection's state that must have been delivered first.
	struct Prerequisite {
		std::shared_ptr<DirectConnection> connection;
		uint64 ticket;
	};

	// Returns a ticket for WaitDelivered(). The state is delivered once
	// every prerequisite has been: a window is told it may draw only after
	// the windows that drew where it now lies have been told to stop.
	uint64 Push(const DirectState& state, std::vector<Prerequisite> after = {});
	// Returns once the hook calls for the ticket's state have returned, or
	// at once on the connection's own thread.
	void WaitDelivered(uint64 ticket);
	// No hook call starts after this; one in progress is waited for and the
	// thread ends.
	void Close();

private:
	bool delivered(uint64 ticket);
	// False when a newer state was pushed while waiting.
	bool waitForPrerequisites(const std::vector<Prerequisite>& after, uint64 ticket);
	void run();
	void deliver(const DirectState& target);
	void call(direct_buffer_state state, const DirectState& info);

	BDirectWindow* fWindow;
	std::mutex fLock;
	std::condition_variable fChanged;
	DirectState fPending;
	std::vector<Prerequisite> fAfter;
	uint64 fPushed = 0;
	uint64 fDelivered = 0;
	bool fClosed = false;
	// Only the connection's thread touches it.
	DirectState fLast;
	std::thread fThread;
	const std::thread::id fThreadId;
};

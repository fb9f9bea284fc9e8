#include "window_list.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <Window.h>

#include "app/looper_codes.h"

namespace {

struct WindowList {
	std::mutex lock;
	std::condition_variable emptied;
	std::vector<BWindow*> windows;
};

WindowList& window_list()
{
	static WindowList* list = new WindowList;
	return *list;
}

} // namespace

void add_window(BWindow* window)
{
	WindowList& list = window_list();
	std::lock_guard guard(list.lock);
	list.windows.push_back(window);
}

void remove_window(BWindow* window)
{
	WindowList& list = window_list();
	std::lock_guard guard(list.lock);
	std::erase(list.windows, window);
	if (list.windows.empty())
		list.emptied.notify_all();
}

bool take_unshown_window(BWindow* window)
{
	WindowList& list = window_list();
	std::lock_guard guard(list.lock);
	return std::erase(list.windows, window) > 0;
}

void close_all_windows()
{
	WindowList& list = window_list();
	std::vector<BWindow*> neverShown;
	std::unique_lock guard(list.lock);
	// A window may be closing already, its destructor running: only what
	// BLooper holds, which outlives the window's removal from the list, may be
	// touched.
	for (BWindow* window : list.windows) {
		if (window->IsRunning())
			window->PostMessage(kEndLoop);
		else
			neverShown.push_back(window);
	}
	// Taken off the list under the lock, so that a Quit() of one of them on
	// another thread does not delete it as well.
	for (BWindow* window : neverShown)
		std::erase(list.windows, window);
	guard.unlock();
	for (BWindow* window : neverShown)
		delete window;
	guard.lock();
	list.emptied.wait(guard, [&] { return list.windows.empty(); });
}

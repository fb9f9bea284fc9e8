// What passes between the viewer's page and its render thread. The page's
// main thread waits only while the render thread holds the link, which it
// does for a frame's copy or a model's change at most; it takes a frame at
// every animation frame, and only when one is ready at once. The render
// thread waits for the page to take each frame, but never longer than
// kFrameWait, so that a page without animation frames (a hidden tab) does
// not hold it for good.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "ModelInput.h"

class velmor;

namespace viewer::web {

struct FreeBytes {
	void operator()(char* bytes) const { std::free(bytes); }
};
// Bytes the page allocated with malloc.
using PageBytes = std::unique_ptr<char, FreeBytes>;

// A model as the import worker read it: the file's name, as the messages
// name it, and the model's byte form.
struct HandedModel {
	std::string file;
	PageBytes bytes;
	size_t size = 0;
};

// What the page hands on, the first argument of velmor_view_input().
enum PageInput : int32 {
	kMode = 1,     // value: the render mode, 1 ... 8
	kPress = 2,    // a button or a finger down at x, y in the picture
	kMove = 3,     // the pointer at x, y; value: the buttons held (none: nothing turns)
	kRelease = 4,  // the button or the finger up
	kWheel = 5,    // value: wheel steps, positive towards the user
	kKey = 6,      // value: the key's character; Space, R and U do something
};

// A frame for the page: red, green, blue and alpha bytes, row after row.
struct PageFrame {
	std::vector<uint8> rgba;
	int32 width = 0;
	int32 height = 0;
	int64 number = 0;    // of the model's frames, from 1
	bool last = false;   // no other follows for this model
};

inline constexpr auto kFrameWait = std::chrono::milliseconds(200);

class PageLink {
public:
	// The page's main thread: a model to show in place of the one shown.
	void handModel(HandedModel model);
	// The page's main thread: show is called with a frame not yet shown,
	// if there is one and the link is free at once; whether it was.
	template <class Show>
	bool present(Show&& show)
	{
		std::unique_lock guard(lock, std::try_to_lock);
		if (!guard.owns_lock() || !fresh)
			return false;
		show(frame);
		fresh = false;
		changed.notify_all();
		return true;
	}
	// The page's main thread: input for the model shown; none is dropped.
	void input(int32 kind, int32 value, int32 x, int32 y);

	// The render thread: waits for the next model.
	HandedModel nextModel();
	bool modelWaiting();
	// The render thread: the input of the model shown from now on; null
	// while none is.
	void attach(ModelInput* input);
	// The render mode last chosen on the page, for the next model; 0: none.
	int32 chosenMode();
	// The render thread: the renderer's frame for the page; returns once
	// the page took it, a model waits, or kFrameWait is up.
	void frameDrawn(const velmor& renderer, int64 number, bool last);

private:
	std::mutex lock;
	std::condition_variable changed;
	std::optional<HandedModel> waiting;
	ModelInput* shownInput = nullptr;
	int32 mode = 0;
	PageFrame frame;
	bool fresh = false;  // drawn and not yet shown
};

} // namespace viewer::web

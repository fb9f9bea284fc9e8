#include "screen/CanvasOutput.h"

#include <emscripten.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>

#include "app/running_app.h"
#include "interface/key_state.h"
#include "kernel/kit_threads.h"
#include "screen/VirtualScreen.h"

// The page's side, defined by the page as Module.velmorPage. Called on the
// page's main thread only.
EM_JS(void, page_show, (const uint8* rgba, int32 width, int32 height), {
	Module.velmorPage.show(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, page_ask, (const char* title, const char* text, const char* buttons), {
	Module.velmorPage.ask(UTF8ToString(title), UTF8ToString(text), UTF8ToString(buttons).split("\n"));
});
EM_JS(void, page_window_closed, (), {
	Module.velmorPage.windowClosed();
});

namespace {

// The canvas's size: the demo window's.
constexpr int32 kCanvasSide = 200;

// How long Sync() waits for the page to show a picture: a page in a hidden
// tab gets no animation frames and must not hold the program up.
constexpr auto kSyncWait = std::chrono::milliseconds(200);

struct Input {
	int32 kind;
	int32 value;
	BPoint where;
};

std::string joined(const std::vector<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines)
		text += (text.empty() ? "" : "\n") + line;
	return text;
}

class CanvasOutput : public ScreenOutput {
public:
	VirtualScreen* start();

	void WindowChanged(int32 id) override;
	void Sync() override;
	int32 ShowAlert(const AlertText& alert) override;

	bool present();
	bool take(const Input& input);

private:
	struct Question {
		AlertText alert;
		bool asked = false;
		std::optional<int32> answer;
	};

	void deliverForever();
	void deliver(const Input& input);
	void askPending();
	bool showWindow(int32 id);

	VirtualScreen* fScreen = nullptr;
	std::thread fDeliverer;

	std::mutex fLock;
	std::condition_variable fChanged;
	int32 fWindow = -1;
	bool fWindowShown = false;
	uint64 fPresents = 0;
	std::deque<Input> fInputs;
	bool fDelivering = false;
	Question* fQuestion = nullptr;
	std::vector<uint32> fPixels;
	std::vector<uint8> fRgba;
};

VirtualScreen* CanvasOutput::start()
{
	// Made here, so that the page's thread need not take the allocator's lock.
	fPixels.resize(size_t(kCanvasSide) * kCanvasSide);
	fRgba.resize(fPixels.size() * 4);
	fScreen = new VirtualScreen(HeadlessScreen::kWidth, HeadlessScreen::kHeight, B_RGB32, this);
	fDeliverer = std::thread([this] { deliverForever(); });
	fDeliverer.detach();
	return fScreen;
}

// Called with the screen locked: only takes note.
void CanvasOutput::WindowChanged(int32 id)
{
	std::lock_guard guard(fLock);
	fWindow = std::max(fWindow, id);
}

void CanvasOutput::Sync()
{
	std::unique_lock guard(fLock);
	const uint64 presents = fPresents;
	fChanged.wait_for(guard, kSyncWait, [&] { return fPresents > presents && fInputs.empty() && !fDelivering; });
}

// On the caller's thread, which waits for the page's dialog to be answered.
int32 CanvasOutput::ShowAlert(const AlertText& alert)
{
	Question question{alert, false, std::nullopt};
	std::unique_lock guard(fLock);
	fChanged.wait(guard, [&] { return fQuestion == nullptr; });
	fQuestion = &question;
	fChanged.wait(guard, [&] { return question.answer.has_value(); });
	fQuestion = nullptr;
	fChanged.notify_all();
	return *question.answer;
}

bool CanvasOutput::present()
{
	std::unique_lock guard(fLock, std::try_to_lock);
	if (!guard.owns_lock())
		return false;
	askPending();
	const bool shown = fWindow >= 0 && showWindow(fWindow);
	fChanged.notify_all();
	return shown;
}

// With fLock held, on the page's main thread.
bool CanvasOutput::showWindow(int32 id)
{
	const status_t status = fScreen->TryScanOut(id, fPixels.data(), kCanvasSide, kCanvasSide, kCanvasSide);
	if (status == B_ENTRY_NOT_FOUND && fWindowShown) {
		fWindowShown = false;
		page_window_closed();
	}
	if (status != B_OK)
		return false;
	for (size_t i = 0; i < fPixels.size(); i++) {
		fRgba[4 * i] = uint8(fPixels[i] >> 16);
		fRgba[4 * i + 1] = uint8(fPixels[i] >> 8);
		fRgba[4 * i + 2] = uint8(fPixels[i]);
		fRgba[4 * i + 3] = 255;
	}
	page_show(fRgba.data(), kCanvasSide, kCanvasSide);
	fWindowShown = true;
	fPresents++;
	return true;
}

// With fLock held, on the page's main thread.
void CanvasOutput::askPending()
{
	if (fQuestion == nullptr || fQuestion->asked)
		return;
	fQuestion->asked = true;
	const AlertText& alert = fQuestion->alert;
	page_ask(alert.title.c_str(), alert.text.c_str(), joined(alert.buttons).c_str());
}

bool CanvasOutput::take(const Input& input)
{
	std::unique_lock guard(fLock, std::try_to_lock);
	if (!guard.owns_lock())
		return false;
	if (input.kind == canvas_screen::kAnswer) {
		if (fQuestion != nullptr && fQuestion->asked)
			fQuestion->answer = input.value;
	} else {
		fInputs.push_back(input);
	}
	fChanged.notify_all();
	return true;
}

void CanvasOutput::deliverForever()
{
	name_current_thread("canvas input");
	std::unique_lock guard(fLock);
	for (;;) {
		fChanged.wait(guard, [&] { return !fInputs.empty(); });
		const Input input = fInputs.front();
		fInputs.pop_front();
		fDelivering = true;
		guard.unlock();
		deliver(input);
		guard.lock();
		fDelivering = false;
		fChanged.notify_all();
	}
}

// On the delivering thread, which may wait for the screen.
void CanvasOutput::deliver(const Input& input)
{
	const int32 window = fScreen->FindWindow(nullptr);
	switch (input.kind) {
		case canvas_screen::kFunctionKey: {
			const char bytes[] = {B_FUNCTION_KEY, '\0'};
			fScreen->PressKey(window, B_F1_KEY + input.value - 1, bytes);
			break;
		}
		case canvas_screen::kScrollLock:
			toggle_modifier(B_SCROLL_LOCK);
			break;
		case canvas_screen::kAboutKeys:
			post_to_app(B_ABOUT_REQUESTED);
			break;
		case canvas_screen::kClick:
			fScreen->ClickWindow(window, input.where);
			break;
		case canvas_screen::kClose:
			fScreen->RequestClose(window);
			break;
		default:
			break;
	}
}

// Set on a worker when the screen opens, read on the page's main thread.
std::atomic<CanvasOutput*> running = nullptr;

} // namespace

VirtualScreen* canvas_screen::open()
{
	auto* output = new CanvasOutput;
	VirtualScreen* screen = output->start();
	running = output;
	return screen;
}

extern "C" EMSCRIPTEN_KEEPALIVE int velmor_canvas_present()
{
	CanvasOutput* output = running;
	return output != nullptr && output->present() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int velmor_canvas_input(int kind, int value, int x, int y)
{
	CanvasOutput* output = running;
	return output != nullptr && output->take({kind, value, BPoint(float(x), float(y))}) ? 1 : 0;
}

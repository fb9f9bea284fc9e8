#include "screen/SdlOutput.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <View.h>

#include "app/running_app.h"
#include "interface/key_state.h"
#include "kernel/kit_threads.h"
#include "screen/VirtualScreen.h"
#include "screen/region.h"

namespace {

constexpr auto kPresentPeriod = std::chrono::microseconds(16667);

// SDL's button mask as the kit's: SDL numbers the middle button second.
int32 mouseButtons(uint32 state)
{
	return ((state & SDL_BUTTON_LMASK) != 0 ? B_PRIMARY_MOUSE_BUTTON : 0)
		| ((state & SDL_BUTTON_RMASK) != 0 ? B_SECONDARY_MOUSE_BUTTON : 0)
		| ((state & SDL_BUTTON_MMASK) != 0 ? B_TERTIARY_MOUSE_BUTTON : 0);
}

int32 function_key_code(SDL_Keycode key)
{
	return key >= SDLK_F1 && key <= SDLK_F12 ? B_F1_KEY + int32(key - SDLK_F1) : 0;
}

char control_byte(SDL_Keycode key)
{
	switch (key) {
		case SDLK_RETURN:
		case SDLK_KP_ENTER: return B_ENTER;
		case SDLK_BACKSPACE: return B_BACKSPACE;
		case SDLK_TAB: return B_TAB;
		case SDLK_ESCAPE: return B_ESCAPE;
		case SDLK_DELETE: return B_DELETE;
		case SDLK_LEFT: return B_LEFT_ARROW;
		case SDLK_RIGHT: return B_RIGHT_ARROW;
		case SDLK_UP: return B_UP_ARROW;
		case SDLK_DOWN: return B_DOWN_ARROW;
		default: return 0;
	}
}

uint32 message_box_flags(alert_type type)
{
	switch (type) {
		case B_WARNING_ALERT: return SDL_MESSAGEBOX_WARNING;
		case B_STOP_ALERT: return SDL_MESSAGEBOX_ERROR;
		default: return SDL_MESSAGEBOX_INFORMATION;
	}
}

// The SDL thread hands changes on without waiting for the direct windows'
// hooks: it must go on presenting meanwhile.
void hand_on(const Deliveries&)
{
}

// The result of a task run on the SDL thread; fallback when the thread
// stopped before running it.
template<typename T>
T result_of(std::future<T>& future, T fallback)
{
	try {
		return future.get();
	} catch (const std::future_error&) {
		return fallback;
	}
}

class SdlOutput : public ScreenOutput {
public:
	explicit SdlOutput(int32 scale) : fScale(scale) {}

	VirtualScreen* start();
	void stop();
	uint32 windowId(const char* title);

	void WindowChanged(int32 id) override;
	void Sync() override;
	int32 ShowAlert(const AlertText& alert) override;

private:
	// A window's SDL side; only the SDL thread touches it.
	struct Shown {
		SDL_Window* window = nullptr;
		SDL_Renderer* renderer = nullptr;
		SDL_Texture* texture = nullptr;
		int32 textureWidth = 0;
		int32 textureHeight = 0;
		clipping_rect applied = {0, 0, -1, -1};
		bool visible = false;
		bool fullScreen = false;
	};

	template<typename T>
	T runOnThread(std::function<T()> task, T fallback);
	void submit(std::function<void()> task);
	void wake();
	bool runTasks();
	void run(std::promise<VirtualScreen*>& started);
	void loop();
	void handleQueuedEvents();
	void handle(const SDL_Event& event);
	void handleWindowEvent(int32 id, const SDL_WindowEvent& event);
	void handleKey(int32 id, const SDL_KeyboardEvent& event);
	void reconcile(int32 id);
	void create(int32 id, const WindowView& view);
	void destroy(int32 id);
	void present();
	void presentWindow(int32 id, Shown& shown, const WindowView& view);
	int32 showMessageBox(const AlertText& alert);
	int32 coreId(uint32 sdlId) const;

	const int32 fScale;
	SDL_Point fOrigin = {0, 0};
	uint32 fWakeEvent = 0;
	VirtualScreen* fScreen = nullptr;
	std::thread fThread;
	std::thread::id fThreadId;

	std::mutex fLock;
	std::deque<std::function<void()>> fTasks;
	bool fStopping = false;

	std::map<int32, Shown> fShown;
};

VirtualScreen* SdlOutput::start()
{
	std::promise<VirtualScreen*> started;
	std::future<VirtualScreen*> screen = started.get_future();
	fThread = std::thread([&] { run(started); });
	VirtualScreen* opened = screen.get();
	if (opened == nullptr)
		fThread.join();
	return opened;
}

void SdlOutput::stop()
{
	{
		std::lock_guard guard(fLock);
		fStopping = true;
		wake();
	}
	fThread.join();
}

void SdlOutput::run(std::promise<VirtualScreen*>& started)
{
	name_current_thread("sdl screen");
	// The program, not SDL, decides what interrupts do.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_Rect display;
	if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_GetDisplayBounds(0, &display) != 0) {
		SDL_Quit();
		started.set_value(nullptr);
		return;
	}
	const std::string driver = SDL_GetCurrentVideoDriver();
	// Nothing watches these drivers' windows: without these hints SDL would
	// start a GL stack for them, software-rendered and with threads of its own.
	if (driver == "offscreen" || driver == "dummy") {
		SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}
	fOrigin = {display.x, display.y};
	fThreadId = std::this_thread::get_id();
	fWakeEvent = SDL_RegisterEvents(1);
	set_modifier(B_SCROLL_LOCK, (SDL_GetModState() & KMOD_SCROLL) != 0);
	fScreen = new VirtualScreen(display.w / fScale, display.h / fScale, B_RGB32, this);
	started.set_value(fScreen);
	loop();
	while (!fShown.empty())
		destroy(fShown.begin()->first);
	SDL_Quit();
}

void SdlOutput::loop()
{
	using Clock = std::chrono::steady_clock;
	Clock::time_point nextPresent = Clock::now();
	while (runTasks()) {
		const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextPresent - Clock::now());
		SDL_Event event;
		if (SDL_WaitEventTimeout(&event, int(std::max<int64>(wait.count(), 0))) != 0) {
			handle(event);
			handleQueuedEvents();
		}
		if (Clock::now() >= nextPresent) {
			present();
			nextPresent = std::max(nextPresent + kPresentPeriod, Clock::now());
		}
	}
}

void SdlOutput::submit(std::function<void()> task)
{
	std::lock_guard guard(fLock);
	if (fStopping)
		return;
	fTasks.push_back(std::move(task));
	wake();
}

// With fLock held: once stopping is set, SDL may be shut down.
void SdlOutput::wake()
{
	SDL_Event event = {};
	event.type = fWakeEvent;
	SDL_PushEvent(&event);
}

// False once the thread is to stop.
bool SdlOutput::runTasks()
{
	std::unique_lock guard(fLock);
	while (!fTasks.empty() && !fStopping) {
		std::function<void()> task = std::move(fTasks.front());
		fTasks.pop_front();
		guard.unlock();
		task();
		guard.lock();
	}
	if (fStopping)
		fTasks.clear();
	return !fStopping;
}

template<typename T>
T SdlOutput::runOnThread(std::function<T()> task, T fallback)
{
	if (std::this_thread::get_id() == fThreadId)
		return task();
	auto promise = std::make_shared<std::promise<T>>();
	std::future<T> future = promise->get_future();
	submit([promise, work = std::move(task)] { promise->set_value(work()); });
	return result_of(future, fallback);
}

void SdlOutput::WindowChanged(int32 id)
{
	submit([this, id] { reconcile(id); });
}

void SdlOutput::Sync()
{
	runOnThread<bool>([this] {
		handleQueuedEvents();
		return true;
	}, false);
}

// On the caller's thread: the box is modal for its caller only, while the
// SDL thread goes on showing frames and taking the other windows' events.
int32 SdlOutput::ShowAlert(const AlertText& alert)
{
	return showMessageBox(alert);
}

uint32 SdlOutput::windowId(const char* title)
{
	const int32 id = fScreen->FindWindow(title);
	return runOnThread<uint32>([this, id] {
		auto found = fShown.find(id);
		return found != fShown.end() ? SDL_GetWindowID(found->second.window) : 0;
	}, 0);
}

void SdlOutput::handleQueuedEvents()
{
	SDL_Event event;
	while (SDL_PollEvent(&event) != 0)
		handle(event);
}

void SdlOutput::handle(const SDL_Event& event)
{
	switch (event.type) {
		case SDL_WINDOWEVENT:
			handleWindowEvent(coreId(event.window.windowID), event.window);
			break;
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			handleKey(coreId(event.key.windowID), event.key);
			break;
		case SDL_TEXTINPUT:
			if ((SDL_GetModState() & KMOD_ALT) == 0)
				fScreen->PressKey(coreId(event.text.windowID), 0, event.text.text);
			break;
		case SDL_MOUSEBUTTONDOWN:
			fScreen->ClickWindow(coreId(event.button.windowID),
				BPoint(float(event.button.x / fScale), float(event.button.y / fScale)));
			break;
		case SDL_MOUSEBUTTONUP:
			fScreen->MoveMouse(coreId(event.button.windowID), B_MOUSE_UP,
				BPoint(float(event.button.x / fScale), float(event.button.y / fScale)), 0, 0);
			break;
		case SDL_MOUSEMOTION:
			fScreen->MoveMouse(coreId(event.motion.windowID), B_MOUSE_MOVED,
				BPoint(float(event.motion.x / fScale), float(event.motion.y / fScale)), mouseButtons(event.motion.state), 0);
			break;
		case SDL_MOUSEWHEEL:
			// SDL counts a turn away from the user as positive.
			fScreen->MoveMouse(coreId(event.wheel.windowID), B_MOUSE_WHEEL_CHANGED, BPoint(0, 0), 0,
				-float(event.wheel.y));
			break;
		default:
			break;
	}
}

void SdlOutput::handleWindowEvent(int32 id, const SDL_WindowEvent& event)
{
	auto found = fShown.find(id);
	if (found == fShown.end())
		return;
	Shown& shown = found->second;
	switch (event.event) {
		case SDL_WINDOWEVENT_MOVED:
			if (!shown.fullScreen) {
				const int32 left = int32(floor_div(int64(event.data1) - fOrigin.x, fScale));
				const int32 top = int32(floor_div(int64(event.data2) - fOrigin.y, fScale));
				shown.applied = {left, top, left + shown.applied.right - shown.applied.left,
					top + shown.applied.bottom - shown.applied.top};
				hand_on(fScreen->MoveWindow(id, left, top));
			}
			break;
		case SDL_WINDOWEVENT_MINIMIZED:
		case SDL_WINDOWEVENT_HIDDEN:
			// Hidden by us when the window is not to be visible.
			if (shown.visible)
				hand_on(fScreen->SetMinimized(id, true));
			break;
		case SDL_WINDOWEVENT_SHOWN:
		case SDL_WINDOWEVENT_EXPOSED:
		case SDL_WINDOWEVENT_RESTORED:
		case SDL_WINDOWEVENT_MAXIMIZED:
			if (shown.visible)
				hand_on(fScreen->SetMinimized(id, false));
			break;
		case SDL_WINDOWEVENT_CLOSE:
			fScreen->RequestClose(id);
			break;
		default:
			break;
	}
}

void SdlOutput::handleKey(int32 id, const SDL_KeyboardEvent& event)
{
	set_modifier(B_SCROLL_LOCK, (event.keysym.mod & KMOD_SCROLL) != 0);
	if (event.type != SDL_KEYDOWN)
		return;
	const SDL_Keycode key = event.keysym.sym;
	// The About box, as the application menu would give it.
	if (key == SDLK_a && (event.keysym.mod & KMOD_ALT) != 0) {
		post_to_app(B_ABOUT_REQUESTED);
		return;
	}
	if (const int32 code = function_key_code(key)) {
		const char bytes[] = {B_FUNCTION_KEY, '\0'};
		fScreen->PressKey(id, code, bytes);
	} else if (const char control = control_byte(key)) {
		const char bytes[] = {control, '\0'};
		fScreen->PressKey(id, 0, bytes);
	}
}

void SdlOutput::reconcile(int32 id)
{
	WindowView view;
	if (!fScreen->WindowInfo(id, &view)) {
		destroy(id);
		return;
	}
	if (fShown.find(id) == fShown.end())
		create(id, view);
	Shown& shown = fShown[id];
	if (shown.window == nullptr)
		return;
	if (view.fullScreen != shown.fullScreen) {
		SDL_SetWindowFullscreen(shown.window, view.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
		shown.fullScreen = view.fullScreen;
	}
	const clipping_rect& frame = view.frame;
	const bool moved = frame.left != shown.applied.left || frame.top != shown.applied.top;
	if (!view.fullScreen && moved) {
		SDL_SetWindowPosition(shown.window, fOrigin.x + frame.left * fScale, fOrigin.y + frame.top * fScale);
		shown.applied = frame;
	}
	if (view.shown != shown.visible) {
		shown.visible = view.shown;
		if (view.shown)
			SDL_ShowWindow(shown.window);
		else
			SDL_HideWindow(shown.window);
	}
}

void SdlOutput::create(int32 id, const WindowView& view)
{
	const clipping_rect& frame = view.frame;
	Shown& shown = fShown[id];
	shown.window = SDL_CreateWindow(view.title.c_str(), fOrigin.x + frame.left * fScale,
		fOrigin.y + frame.top * fScale, (frame.right - frame.left + 1) * fScale,
		(frame.bottom - frame.top + 1) * fScale, SDL_WINDOW_HIDDEN);
	if (shown.window == nullptr)
		return;
	shown.renderer = SDL_CreateRenderer(shown.window, -1, 0);
	shown.applied = frame;
}

void SdlOutput::destroy(int32 id)
{
	auto found = fShown.find(id);
	if (found == fShown.end())
		return;
	Shown& shown = found->second;
	if (shown.texture != nullptr)
		SDL_DestroyTexture(shown.texture);
	if (shown.renderer != nullptr)
		SDL_DestroyRenderer(shown.renderer);
	if (shown.window != nullptr)
		SDL_DestroyWindow(shown.window);
	fShown.erase(found);
}

void SdlOutput::present()
{
	for (auto& [id, shown] : fShown) {
		WindowView view;
		if (shown.renderer != nullptr && fScreen->WindowInfo(id, &view) && view.shown && !view.minimized)
			presentWindow(id, shown, view);
	}
}

void SdlOutput::presentWindow(int32 id, Shown& shown, const WindowView& view)
{
	const int32 width = view.frame.right - view.frame.left + 1;
	const int32 height = view.frame.bottom - view.frame.top + 1;
	if (shown.texture == nullptr || shown.textureWidth != width || shown.textureHeight != height) {
		if (shown.texture != nullptr)
			SDL_DestroyTexture(shown.texture);
		shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
			width, height);
		shown.textureWidth = width;
		shown.textureHeight = height;
	}
	void* pixels = nullptr;
	int pitch = 0;
	if (shown.texture == nullptr || SDL_LockTexture(shown.texture, nullptr, &pixels, &pitch) != 0)
		return;
	fScreen->ScanOut(id, static_cast<uint32*>(pixels), pitch / 4, width, height);
	SDL_UnlockTexture(shown.texture);
	SDL_RenderClear(shown.renderer);
	SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
	SDL_RenderPresent(shown.renderer);
}

int32 SdlOutput::showMessageBox(const AlertText& alert)
{
	std::vector<SDL_MessageBoxButtonData> buttons;
	for (size_t index = 0; index < alert.buttons.size(); index++) {
		const uint32 flags = index == 0 ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
		buttons.push_back({flags, int(index), alert.buttons[index].c_str()});
	}
	const SDL_MessageBoxData box = {message_box_flags(alert.type), nullptr, alert.title.c_str(),
		alert.text.c_str(), int(buttons.size()), buttons.data(), nullptr};
	int pressed = 0;
	if (SDL_ShowMessageBox(&box, &pressed) != 0)
		return -1;
	return std::max(pressed, 0);
}

int32 SdlOutput::coreId(uint32 sdlId) const
{
	for (const auto& [id, shown] : fShown) {
		if (shown.window != nullptr && SDL_GetWindowID(shown.window) == sdlId)
			return id;
	}
	return -1;
}

SdlOutput* running = nullptr;

} // namespace

VirtualScreen* sdl_screen::open(int32 scale)
{
	auto* output = new SdlOutput(scale);
	VirtualScreen* screen = output->start();
	if (screen == nullptr) {
		delete output;
		return nullptr;
	}
	// The output lives as long as the process; its thread ends before exit.
	running = output;
	std::atexit([] { running->stop(); });
	return screen;
}

uint32 sdl_screen::window_id(const char* title)
{
	return running != nullptr ? running->windowId(title) : 0;
}

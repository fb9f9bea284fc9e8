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
#include <vector>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <View.h>

#include "app/running_app.h"
#include "interface/key_state.h"
#include "kernel/kit_threads.h"
#include "screen/VirtualScreen.h"
#include "screen/frame_allowance.h"
#include "screen/region.h"
#include "screen/window_icon.h"
#include "screen/x11_alert.h"
#include "screen/x11_events.h"

namespace {

bool is_set(const char* variable)
{
	const char* value = std::getenv(variable);
	return value != nullptr && value[0] != '\0';
}

// The rectangle around every display: a window moved onto any of them
// stays on the virtual screen.
bool desktop_bounds(SDL_Rect* desktop)
{
	const int count = SDL_GetNumVideoDisplays();
	if (count < 1 || SDL_GetDisplayBounds(0, desktop) != 0)
		return false;
	for (int index = 1; index < count; index++) {
		SDL_Rect display;
		if (SDL_GetDisplayBounds(index, &display) == 0)
			SDL_UnionRect(desktop, &display, desktop);
	}
	return true;
}

// The work area of the display that holds a point; false where SDL knows
// no display.
bool work_area_at(const SDL_Point& point, SDL_Rect* area)
{
	const int count = SDL_GetNumVideoDisplays();
	int index = 0;
	for (int candidate = 0; candidate < count; candidate++) {
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(candidate, &bounds) == 0 && SDL_PointInRect(&point, &bounds))
			index = candidate;
	}
	return SDL_GetDisplayUsableBounds(index, area) == 0;
}

// Where content of that size must stand along one axis, as near to place as
// it can, for it and the frame's sides before and after it to lie inside
// the area; at the area's start where it cannot.
int32 inward(int32 place, int32 size, int32 areaStart, int32 areaSize, int32 before, int32 after)
{
	const int32 last = areaStart + areaSize - after - size;
	return std::max(std::min(place, last), areaStart + before);
}

constexpr auto kPresentPeriod = std::chrono::microseconds(16667);
// After half a second in which nothing changed and no event came, the
// windows are looked at ten times a second only; an event or a change
// brings back the full rate.
constexpr int kPeriodsBeforeIdle = 30;
constexpr auto kIdlePeriod = std::chrono::milliseconds(100);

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
		case SDLK_PAGEUP: return B_PAGE_UP;
		case SDLK_PAGEDOWN: return B_PAGE_DOWN;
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
	SdlOutput(int32 scale, sdl_screen::Fit fit) : fScale(scale), fFit(fit) {}

	// Null, and why in failure, when SDL's video cannot start.
	VirtualScreen* start(std::string* failure);
	int32 scale() const { return fScale; }
	uint64 presents() const { return fPresents.load(); }
	void stop();
	uint32 windowId(const char* title);

	void WindowChanged(int32 id) override;
	void Sync() override;
	int32 ShowAlert(const AlertText& alert) override;

private:
	// A window's SDL side; only the SDL thread touches it.
	struct Shown {
		SDL_Window* window = nullptr;
		// The content as scanned out this time and as last presented.
		std::vector<uint32> scanned;
		std::vector<uint32> presented;
		// What the window system shows of the window is lost (exposed,
		// moved, shown): present even an unchanged frame.
		bool damaged = true;
		// Shown, and not yet placed by the window manager.
		bool placing = false;
		// The X window behind it, where there is one; 0 otherwise.
		uint64 xWindow = 0;
		clipping_rect applied = {0, 0, -1, -1};
		bool visible = false;
		bool fullScreen = false;
		std::string title;
	};

	template<typename T>
	T runOnThread(std::function<T()> task, T fallback);
	void submit(std::function<void()> task);
	void wake();
	bool runTasks();
	void run(std::promise<VirtualScreen*>& started, std::string* failure);
	bool startVideo(std::string* failure);
	int32 fittingScale() const;
	bool fits(int32 scale) const;
	SDL_Point placeOnDisplay(const clipping_rect& frame) const;
	void loop();
	void handleQueuedEvents();
	void handle(const SDL_Event& event);
	void handleWindowEvent(int32 id, const SDL_WindowEvent& event);
	void handleKey(int32 id, const SDL_KeyboardEvent& event);
	void handleDrop(const SDL_DropEvent& drop);
	void handleSystemEvent(const SDL_SysWMmsg& message);
	bool placeContent(Shown& shown, int32 x, int32 y);
	void followMove(int32 id, Shown& shown, int32 x, int32 y);
	void followResize(int32 id, Shown& shown, int32 width, int32 height);
	void updateScrollLock(bool fallback);
	void reconcile(int32 id);
	void create(int32 id, const WindowView& view);
	void destroy(int32 id);
	bool present();
	bool openBox(const AlertText& alert, std::shared_ptr<std::promise<int32>> answer);
	void answerBoxes(const SDL_SysWMmsg& message);
	void requestAbout();
	bool presentWindow(int32 id, Shown& shown, const WindowView& view);
	bool copyToWindow(Shown& shown, int32 width, int32 height);
	int32 showMessageBox(const AlertText& alert);
	int32 coreId(uint32 sdlId) const;

	// Settled by the SDL thread before the screen opens.
	int32 fScale;
	const sdl_screen::Fit fFit;
	SDL_Point fOrigin = {0, 0};
	uint32 fWakeEvent = 0;
	VirtualScreen* fScreen = nullptr;
	std::thread fThread;
	std::thread::id fThreadId;

	std::mutex fLock;
	std::deque<std::function<void()>> fTasks;
	bool fStopping = false;

	std::map<int32, Shown> fShown;
	// The files of each drop under way, by SDL window; only the SDL thread
	// touches them.
	std::map<uint32, std::vector<std::string>> fDropping;
	std::atomic<uint64> fPresents = 0;

	// The boxes open on the server, the last opened last; only the SDL
	// thread touches them.
	struct OpenBox {
		std::unique_ptr<x11_alert::Box> box;
		std::shared_ptr<std::promise<int32>> answer;
	};
	std::vector<OpenBox> fBoxes;
};

VirtualScreen* SdlOutput::start(std::string* failure)
{
	std::promise<VirtualScreen*> started;
	std::future<VirtualScreen*> screen = started.get_future();
	fThread = std::thread([&] { run(started, failure); });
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

// What the environment names, so that a display that cannot be reached is
// an error and not a silent fall to an invisible driver.
bool SdlOutput::startVideo(std::string* failure)
{
	const char* display = std::getenv("DISPLAY");
	const bool namesX = display != nullptr && display[0] != '\0';
	if (!is_set("SDL_VIDEODRIVER")) {
		x11_events::forgive_lost_wake_ups();
		if (namesX && !x11_events::reachable(display)) {
			*failure = std::string("cannot open display ") + display;
			return false;
		}
		SDL_SetHint(SDL_HINT_VIDEODRIVER, namesX ? "x11" : "wayland");
	}
	if (SDL_Init(SDL_INIT_VIDEO) == 0)
		return true;
	*failure = SDL_GetError();
	return false;
}

// The largest factor up to the one asked for at which the window that must
// fit does.
int32 SdlOutput::fittingScale() const
{
	int32 scale = fScale;
	while (scale > 1 && !fits(scale))
		scale--;
	return scale;
}

bool SdlOutput::fits(int32 scale) const
{
	const SDL_Point place = {fOrigin.x + fFit.left, fOrigin.y + fFit.top};
	SDL_Rect area;
	if (!work_area_at(place, &area))
		return false;
	const FrameSides& frame = kFrameAllowance;
	return place.x - frame.left >= area.x && place.y - frame.top >= area.y
		&& place.x + fFit.width * scale + frame.right <= area.x + area.w
		&& place.y + fFit.height * scale + frame.bottom <= area.y + area.h;
}

// Where the content of a window of that frame stands on the display: at its
// place, moved inward only as far as it must for it and its frame to lie
// inside the work area.
SDL_Point SdlOutput::placeOnDisplay(const clipping_rect& frame) const
{
	const SDL_Point place = {fOrigin.x + frame.left, fOrigin.y + frame.top};
	SDL_Rect area;
	if (!work_area_at(place, &area))
		return place;
	const FrameSides& sides = kFrameAllowance;
	return {inward(place.x, (frame.right - frame.left + 1) * fScale, area.x, area.w, sides.left, sides.right),
		inward(place.y, (frame.bottom - frame.top + 1) * fScale, area.y, area.h, sides.top, sides.bottom)};
}

void SdlOutput::run(std::promise<VirtualScreen*>& started, std::string* failure)
{
	name_current_thread("sdl screen");
	// The program, not SDL, decides what interrupts do.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	// The click that gives a window the focus is a click into it, which the
	// view may take as its own (a view makes itself the focus view on it).
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	SDL_Rect display;
	if (!startVideo(failure) || !desktop_bounds(&display)) {
		if (failure->empty())
			*failure = SDL_GetError();
		SDL_Quit();
		started.set_value(nullptr);
		return;
	}
	fOrigin = {display.x, display.y};
	fScale = fittingScale();
	// These drivers give the window surface as plain memory (on X11 shared
	// with the server); without the hint SDL would put a GL renderer, on
	// Mesa's llvmpipe with threads of its own, behind it.
	const std::string driver = SDL_GetCurrentVideoDriver();
	if (driver == "x11" || driver == "offscreen" || driver == "dummy")
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	fThreadId = std::this_thread::get_id();
	fWakeEvent = SDL_RegisterEvents(1);
	set_modifier(B_SCROLL_LOCK, (SDL_GetModState() & KMOD_SCROLL) != 0);
	fScreen = new VirtualScreen(display.w, display.h, B_RGB32, this);
	started.set_value(fScreen);
	loop();
	// A box still open when the screen stops is answered as Escape answers it.
	for (OpenBox& open : fBoxes)
		open.answer->set_value(0);
	fBoxes.clear();
	while (!fShown.empty())
		destroy(fShown.begin()->first);
	SDL_Quit();
}

void SdlOutput::loop()
{
	using Clock = std::chrono::steady_clock;
	Clock::time_point nextPresent = Clock::now();
	int unchangedPeriods = 0;
	while (runTasks()) {
		const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextPresent - Clock::now());
		SDL_Event event;
		if (SDL_WaitEventTimeout(&event, int(std::max<int64>(wait.count(), 0))) != 0) {
			handle(event);
			handleQueuedEvents();
			unchangedPeriods = 0;
			nextPresent = std::min(nextPresent, Clock::now() + kPresentPeriod);
		}
		if (Clock::now() >= nextPresent) {
			unchangedPeriods = present() ? 0 : unchangedPeriods + 1;
			const auto period = unchangedPeriods >= kPeriodsBeforeIdle ? Clock::duration(kIdlePeriod) : Clock::duration(kPresentPeriod);
			nextPresent = std::max(nextPresent + period, Clock::now());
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

// The caller waits for the answer, while the SDL thread goes on showing
// frames and taking the other windows' events. On X11 the box is one of the
// program's windows; elsewhere it is SDL's, shown on the caller's thread.
int32 SdlOutput::ShowAlert(const AlertText& alert)
{
	enum class Shown { onServer, bySdl, never };
	auto answer = std::make_shared<std::promise<int32>>();
	std::future<int32> pressed = answer->get_future();
	const Shown shown = runOnThread<Shown>([&] { return openBox(alert, answer) ? Shown::onServer : Shown::bySdl; },
		Shown::never);
	switch (shown) {
		case Shown::onServer: return result_of(pressed, 0);
		case Shown::bySdl: return showMessageBox(alert);
		// The screen stopped first: as when it stops with the box open.
		default: return 0;
	}
}

// Over the active window, or the last one shown; false where there is none
// or it is no X11 window.
bool SdlOutput::openBox(const AlertText& alert, std::shared_ptr<std::promise<int32>> answer)
{
	auto owner = fShown.find(fScreen->ActiveWindow());
	if (owner == fShown.end() || owner->second.window == nullptr)
		owner = fShown.find(fScreen->FindWindow(nullptr));
	if (owner == fShown.end() || owner->second.window == nullptr)
		return false;
	SDL_Window* window = owner->second.window;
	SDL_Rect area;
	int x = 0, y = 0;
	SDL_GetWindowPosition(window, &x, &y);
	if (!work_area_at({x, y}, &area))
		return false;
	std::unique_ptr<x11_alert::Box> box = x11_alert::open(window, alert, area);
	if (box == nullptr)
		return false;
	fBoxes.push_back({std::move(box), std::move(answer)});
	return true;
}

void SdlOutput::answerBoxes(const SDL_SysWMmsg& message)
{
	for (auto open = fBoxes.begin(); open != fBoxes.end(); ++open) {
		if (const std::optional<int32> pressed = open->box->handle(message)) {
			open->answer->set_value(*pressed);
			fBoxes.erase(open);
			return;
		}
	}
}

// As the application menu would give it: one box at a time, so while one
// is open the request brings it to the front.
void SdlOutput::requestAbout()
{
	if (fBoxes.empty())
		post_to_app(B_ABOUT_REQUESTED);
	else
		fBoxes.back().box->raise();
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
		case SDL_SYSWMEVENT:
			handleSystemEvent(*event.syswm.msg);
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
		case SDL_DROPBEGIN:
		case SDL_DROPFILE:
		case SDL_DROPTEXT:
		case SDL_DROPCOMPLETE:
			handleDrop(event.drop);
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
	if (event.event != SDL_WINDOWEVENT_CLOSE)
		shown.damaged = true;
	switch (event.event) {
		case SDL_WINDOWEVENT_MOVED:
			if (!shown.fullScreen && !placeContent(shown, event.data1, event.data2))
				followMove(id, shown, event.data1, event.data2);
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			if (!shown.fullScreen)
				followResize(id, shown, event.data1, event.data2);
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

// The boxes' input, covers and the keyboard's lights, where the window
// system reports them.
void SdlOutput::handleSystemEvent(const SDL_SysWMmsg& message)
{
	answerBoxes(message);
	const x11_events::Notice notice = x11_events::read(message);
	if (notice.kind == x11_events::Notice::Kind::lights)
		updateScrollLock(false);
	if (notice.kind != x11_events::Notice::Kind::visibility)
		return;
	for (auto& [id, shown] : fShown) {
		if (shown.xWindow == notice.window)
			hand_on(fScreen->SetObscured(id, notice.obscured));
	}
}

// Scroll Lock as the window system holds it, like the keyboard's light;
// where it holds none, as SDL's key events tell.
void SdlOutput::updateScrollLock(bool fallback)
{
	set_modifier(B_SCROLL_LOCK, x11_events::scroll_lock().value_or(fallback));
}

// A window manager puts a new window's frame where the content was asked
// to be. Once it has told the frame's extents, which SDL then allows for,
// the content is put there; the move this brings is the one followed.
bool SdlOutput::placeContent(Shown& shown, int32 x, int32 y)
{
	if (!std::exchange(shown.placing, false))
		return false;
	const SDL_Point wanted = placeOnDisplay(shown.applied);
	int top = 0, left = 0, bottom = 0, right = 0;
	if ((x == wanted.x && y == wanted.y) || SDL_GetWindowBordersSize(shown.window, &top, &left, &bottom, &right) != 0)
		return false;
	SDL_SetWindowPosition(shown.window, wanted.x, wanted.y);
	return true;
}

// The user or the window manager moved the window: its content's place
// on the display is its place on the virtual screen.
void SdlOutput::followMove(int32 id, Shown& shown, int32 x, int32 y)
{
	const int32 left = x - fOrigin.x;
	const int32 top = y - fOrigin.y;
	shown.applied = {left, top, left + shown.applied.right - shown.applied.left,
		top + shown.applied.bottom - shown.applied.top};
	hand_on(fScreen->MoveWindow(id, left, top));
}

// The user resized the window: its content on the virtual screen is the
// window's size in the screen's pixels.
void SdlOutput::followResize(int32 id, Shown& shown, int32 width, int32 height)
{
	const int32 columns = std::max(width / fScale, 1);
	const int32 rows = std::max(height / fScale, 1);
	shown.applied.right = shown.applied.left + columns - 1;
	shown.applied.bottom = shown.applied.top + rows - 1;
	hand_on(fScreen->ResizeWindow(id, columns, rows));
}

void SdlOutput::handleKey(int32 id, const SDL_KeyboardEvent& event)
{
	if (event.keysym.sym == SDLK_SCROLLLOCK && event.type == SDL_KEYDOWN && event.repeat == 0)
		x11_events::scroll_lock_pressed();
	updateScrollLock((event.keysym.mod & KMOD_SCROLL) != 0);
	if (event.type != SDL_KEYDOWN)
		return;
	const SDL_Keycode key = event.keysym.sym;
	if (key == SDLK_a && (event.keysym.mod & KMOD_ALT) != 0) {
		requestAbout();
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

// SDL tells of a drop item by item between its begin and its complete; the
// window hears of the drop's files at once, when it is complete.
void SdlOutput::handleDrop(const SDL_DropEvent& drop)
{
	const std::unique_ptr<char, void (*)(void*)> item(drop.file, SDL_free);
	std::vector<std::string>& files = fDropping[drop.windowID];
	if (drop.type == SDL_DROPBEGIN)
		files.clear();
	else if (drop.type == SDL_DROPFILE && item != nullptr)
		files.emplace_back(item.get());
	else if (drop.type == SDL_DROPCOMPLETE) {
		if (!files.empty())
			fScreen->DropFiles(coreId(drop.windowID), files);
		fDropping.erase(drop.windowID);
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
	if (view.title != shown.title) {
		SDL_SetWindowTitle(shown.window, view.title.c_str());
		shown.title = view.title;
	}
	if (view.fullScreen != shown.fullScreen) {
		SDL_SetWindowFullscreen(shown.window, view.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
		shown.fullScreen = view.fullScreen;
	}
	const clipping_rect& frame = view.frame;
	const bool moved = frame.left != shown.applied.left || frame.top != shown.applied.top;
	if (!view.fullScreen && moved) {
		const SDL_Point place = placeOnDisplay(frame);
		SDL_SetWindowPosition(shown.window, place.x, place.y);
		shown.applied = frame;
	}
	if (view.shown != shown.visible) {
		shown.visible = view.shown;
		shown.placing = view.shown;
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
	const SDL_Point place = placeOnDisplay(frame);
	shown.window = SDL_CreateWindow(view.title.c_str(), place.x, place.y, (frame.right - frame.left + 1) * fScale,
		(frame.bottom - frame.top + 1) * fScale, SDL_WINDOW_HIDDEN | (view.resizable ? SDL_WINDOW_RESIZABLE : 0));
	if (shown.window == nullptr)
		return;
	shown.title = view.title;
	set_window_icon(shown.window);
	if (x11_events::watch(shown.window)) {
		shown.xWindow = x11_events::x_window_of(shown.window);
		updateScrollLock(false);
	}
	shown.applied = frame;
}

void SdlOutput::destroy(int32 id)
{
	auto found = fShown.find(id);
	if (found == fShown.end())
		return;
	Shown& shown = found->second;
	if (shown.window != nullptr)
		SDL_DestroyWindow(shown.window);
	fShown.erase(found);
}

// True when a window was presented.
bool SdlOutput::present()
{
	bool presented = false;
	for (auto& [id, shown] : fShown) {
		WindowView view;
		if (shown.window != nullptr && fScreen->WindowInfo(id, &view) && view.shown && !view.minimized)
			presented = presentWindow(id, shown, view) || presented;
	}
	return presented;
}

// Only a changed frame, or one the window system lost, is presented: an
// idle window costs a scan-out and a comparison each period.
bool SdlOutput::presentWindow(int32 id, Shown& shown, const WindowView& view)
{
	const int32 width = view.frame.right - view.frame.left + 1;
	const int32 height = view.frame.bottom - view.frame.top + 1;
	shown.scanned.resize(size_t(width) * size_t(height));
	fScreen->ScanOut(id, shown.scanned.data(), width, width, height);
	return (shown.damaged || shown.scanned != shown.presented) && copyToWindow(shown, width, height);
}

// Through the window's surface, which for a window this small costs the
// least of SDL's ways to show pixels (see the README).
bool SdlOutput::copyToWindow(Shown& shown, int32 width, int32 height)
{
	SDL_Surface* target = SDL_GetWindowSurface(shown.window);
	SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(shown.scanned.data(), width, height, 32,
		width * 4, SDL_PIXELFORMAT_RGB888);
	const bool copied = target != nullptr && source != nullptr && SDL_BlitScaled(source, nullptr, target, nullptr) == 0
		&& SDL_UpdateWindowSurface(shown.window) == 0;
	SDL_FreeSurface(source);
	if (!copied)
		return false;
	std::swap(shown.presented, shown.scanned);
	shown.damaged = false;
	fPresents++;
	return true;
}

int32 SdlOutput::showMessageBox(const AlertText& alert)
{
	std::vector<SDL_MessageBoxButtonData> buttons;
	for (size_t index = 0; index < alert.buttons.size(); index++) {
		// Escape takes the first button; Return the last, the default one.
		uint32 flags = index == 0 ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
		if (index + 1 == alert.buttons.size())
			flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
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

VirtualScreen* sdl_screen::open(int32 scale, Fit fit, std::string* failure)
{
	auto* output = new SdlOutput(scale, fit);
	VirtualScreen* screen = output->start(failure);
	if (screen == nullptr) {
		delete output;
		return nullptr;
	}
	// The output lives as long as the process; its thread ends before exit.
	running = output;
	std::atexit([] { running->stop(); });
	return screen;
}

uint64 sdl_screen::presents()
{
	return running != nullptr ? running->presents() : 0;
}

int32 sdl_screen::scale()
{
	return running != nullptr ? running->scale() : 1;
}

uint32 sdl_screen::window_id(const char* title)
{
	return running != nullptr ? running->windowId(title) : 0;
}

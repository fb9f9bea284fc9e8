/*
 * Talks to the X server over SDL's own connection to learn when windows are covered and to read or
 * switch the scroll lock light. watch() must come first: it records the connection and asks for
 * the events, which read() then turns into notices. Until it has succeeded, the light functions
 * find no display and report nothing or do nothing.
 */
#include "screen/x11_events.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xproto.h>

namespace x11_events {
namespace {

// SDL keeps one connection to the X server; it is the one taken here.
struct Server {
	Display* display = nullptr;
	Atom scrollLock = 0;
	// The event type shared by all XKB events, set by the extension query; read() ignores it while
	// negative.
	int xkbEvent = -1;
};

Server gServer;

XErrorHandler gNextHandler = nullptr;

// A wake-up that came too late; anything else goes to the handler before.
int forgive_lost_wake_up(Display* display, XErrorEvent* error)
{
	if (error->error_code == BadWindow && error->request_code == X_SendEvent)
		return 0;
	// Other errors keep their former treatment; Xlib's default handler ends the process.
	return gNextHandler != nullptr ? gNextHandler(display, error) : 0;
}

bool wm_info(SDL_Window* window, SDL_SysWMinfo* info)
{
	// SDL compares this version with its own before filling the structure, so it must be set
	// before the call.
	SDL_VERSION(&info->version);
	return SDL_GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

void connect(Display* display)
{
	if (gServer.display != nullptr)
		return;
	gServer.display = display;
	gServer.scrollLock = XInternAtom(display, "Scroll Lock", False);
	int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
	if (XkbQueryExtension(display, &opcode, &gServer.xkbEvent, &error, &major, &minor))
		XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
	// SDL leaves these events off by default; without this, the raw X events read() needs wouldn't
	// arrive.
	SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// The light's state, and whether the keymap locks it from the key.
std::optional<bool> light(bool* lockedByKeymap)
{
	if (gServer.display == nullptr)
		return std::nullopt;
	int index = 0;
	Bool on = False;
	XkbIndicatorMapRec map = {};
	// Fails when the keyboard has no light of that name, which callers see as nullopt rather than
	// off.
	if (!XkbGetNamedIndicator(gServer.display, gServer.scrollLock, &index, &on, &map, nullptr))
		return std::nullopt;
	if (lockedByKeymap != nullptr)
		*lockedByKeymap = map.mods.mask != 0;
	return on != False;
}

} // namespace

void forgive_lost_wake_ups()
{
	// Installed once only: a second call would get this handler back as the previous one, and it
	// would then call itself without end.
	if (gNextHandler == nullptr)
		gNextHandler = XSetErrorHandler(forgive_lost_wake_up);
}

bool reachable(const char* display)
{
	Display* connection = XOpenDisplay(display);
	if (connection == nullptr)
		return false;
	XCloseDisplay(connection);
	return true;
}

bool watch(SDL_Window* window)
{
	SDL_SysWMinfo info;
	if (!wm_info(window, &info))
		return false;
	connect(info.info.x11.display);
	XWindowAttributes attributes;
	if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
		XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
	return true;
}

uint64 x_window_of(SDL_Window* window)
{
	SDL_SysWMinfo info;
	return wm_info(window, &info) ? uint64(info.info.x11.window) : 0;
}

Notice read(const SDL_SysWMmsg& message)
{
	if (message.subsystem != SDL_SYSWM_X11)
		return {};
	const XEvent& event = message.msg.x11.event;
	// Partly and fully obscured both count as covered.
	if (event.type == VisibilityNotify)
		return {Notice::Kind::visibility, uint64(event.xvisibility.window),
			event.xvisibility.state != VisibilityUnobscured};
	// XKB events differ only in xkb_type, so the kind is tested after the shared type.
	if (gServer.xkbEvent >= 0 && event.type == gServer.xkbEvent
		&& reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbIndicatorStateNotify)
		return {Notice::Kind::lights};
	return {};
}

std::optional<bool> scroll_lock()
{
	return light(nullptr);
}

void scroll_lock_pressed()
{
	bool lockedByKeymap = false;
	const std::optional<bool> on = light(&lockedByKeymap);
	// Switches the light by hand only where the keymap doesn't. Otherwise the key press has its
	// own effect on the light, and a second switch could undo it. The False keeps the server from
	// creating a missing light.
	if (on && !lockedByKeymap)
		XkbSetNamedIndicator(gServer.display, gServer.scrollLock, True, !*on, False, nullptr);
}

} // namespace x11_events

// The X server that VELMOR_TEST_DISPLAY names, as a user's hands and eyes:
// input through the server's own XTest extension, the screen read back.
// Include it after the project's headers: the X headers define macros
// (None, Bool, Status) that clash with them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x_session {

// The window's own title, read as it is stored: a title in UTF-8 is no
// STRING for XFetchName. Empty when it has none.
inline std::string title_of(Display* display, Window window)
{
	XTextProperty name{};
	std::string title;
	if (XGetWMName(display, window, &name) != 0 && name.value != nullptr)
		title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
	if (name.value != nullptr)
		XFree(name.value);
	return title;
}

// A rectangle of the screen.
struct Area {
	int x, y, width, height;
};

class XSession {
public:
	// Unopened (open() false) when the variable is unset or names no server.
	XSession()
	{
		const char* named = std::getenv("VELMOR_TEST_DISPLAY");
		server = named != nullptr ? named : "";
		display = server.empty() ? nullptr : XOpenDisplay(server.c_str());
	}

	~XSession()
	{
		if (display != nullptr)
			XCloseDisplay(display);
	}

	XSession(const XSession&) = delete;
	XSession& operator=(const XSession&) = delete;

	bool open() const { return display != nullptr; }
	// The server's name, for a program's DISPLAY.
	const std::string& name() const { return server; }

	// Why the tests that need the server are skipped.
	std::string absence() const
	{
		return "no X server at VELMOR_TEST_DISPLAY \"" + server + "\" (scripts/test starts one and sets it)";
	}

	std::vector<uint32_t> pixels(const Area& area)
	{
		XSync(display, False);
		XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
			unsigned(area.height), AllPlanes, ZPixmap);
		std::vector<uint32_t> read;
		for (int y = 0; image != nullptr && y < area.height; y++)
			for (int x = 0; x < area.width; x++)
				read.push_back(uint32_t(XGetPixel(image, x, y)));
		if (image != nullptr)
			XDestroyImage(image);
		return read;
	}

	// The area shows something new within ten seconds: frames turning.
	bool changes(const Area& area)
	{
		const std::vector<uint32_t> first = pixels(area);
		for (int tries = 0; tries < 1000; tries++, usleep(10000)) {
			if (pixels(area) != first)
				return true;
		}
		return false;
	}

	// A press and release of the first button in the middle of the area.
	void click(const Area& area)
	{
		XTestFakeMotionEvent(display, DefaultScreen(display), area.x + area.width / 2, area.y + area.height / 2, 0);
		XTestFakeButtonEvent(display, 1, True, 0);
		XTestFakeButtonEvent(display, 1, False, 0);
		XSync(display, False);
	}

	// A press and release of the key, to whichever window has the focus.
	void press(KeySym symbol)
	{
		const KeyCode key = XKeysymToKeycode(display, symbol);
		XTestFakeKeyEvent(display, key, True, 50);
		XTestFakeKeyEvent(display, key, False, 0);
		XSync(display, False);
	}

	// A drag with the first button from the middle of the area by (dx, dy),
	// in a few steps.
	void drag(const Area& area, int dx, int dy)
	{
		const int x = area.x + area.width / 2, y = area.y + area.height / 2, steps = 4;
		XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
		XTestFakeButtonEvent(display, 1, True, 0);
		for (int step = 1; step <= steps; step++)
			XTestFakeMotionEvent(display, DefaultScreen(display), x + dx * step / steps, y + dy * step / steps, 20);
		XTestFakeButtonEvent(display, 1, False, 20);
		XSync(display, False);
	}

	// Whether a window of the server, at any depth, has this title.
	bool hasWindowTitled(const std::string& title) { return windowTitled(title) != 0; }

	// The first window of the server, at any depth, with this title; 0 for none.
	Window windowTitled(const std::string& title) { return titled(DefaultRootWindow(display), title); }

	// Whether such a window comes within the seconds.
	bool waitForWindowTitled(const std::string& title, int seconds = 5)
	{
		for (int tries = 0; tries < seconds * 100; tries++, usleep(10000)) {
			if (hasWindowTitled(title))
				return true;
		}
		return false;
	}

	// The window's content on the screen.
	Area contentOf(Window window)
	{
		XWindowAttributes attributes{};
		Window child = 0;
		int x = 0, y = 0;
		XGetWindowAttributes(display, window, &attributes);
		XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
		return {x, y, attributes.width, attributes.height};
	}

	// Asks for the window's content to take this size, as another program
	// does, or the window manager for a drag of the frame.
	void resize(Window window, int width, int height)
	{
		XResizeWindow(display, window, unsigned(width), unsigned(height));
		XSync(display, False);
	}

	bool scrollLockLight()
	{
		Bool on = False;
		XkbGetNamedIndicator(display, XInternAtom(display, "Scroll Lock", False), nullptr, &on, nullptr, nullptr);
		return on;
	}

	// The keyboard's Scroll Lock light, as another program would set it.
	void setScrollLockLight(bool on)
	{
		XkbSetNamedIndicator(display, XInternAtom(display, "Scroll Lock", False), True, on, False, nullptr);
		XSync(display, False);
	}

private:
	Window titled(Window window, const std::string& title)
	{
		if (title_of(display, window) == title)
			return window;
		Window root = 0, parent = 0, *children = nullptr, below = 0;
		unsigned count = 0;
		if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
			for (unsigned i = 0; i < count && below == 0; i++)
				below = titled(children[i], title);
			if (children != nullptr)
				XFree(children);
		}
		return below;
	}

	std::string server;
	Display* display = nullptr;
};

} // namespace x_session

// A drag source of the tests' own, as a file manager is one: a client with
// its own connection to the X server that drags a list of URIs to a point
// of the screen and drops it there through the server's drag-and-drop
// protocol. It moves the pointer there (XTest), finds the window under the
// point that says it takes drops (XdndAware), sends it XdndEnter,
// XdndPosition and, once its XdndStatus accepts, XdndDrop, then hands the
// list over as text/uri-list when the window converts the selection, and
// waits for its XdndFinished.
// Include it after the project's headers: the X headers define macros
// (None, Bool, Status) that clash with them.
#pragma once

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "x_session.h"

namespace xdnd {

// How far a drop went, step by step.
struct Outcome {
	bool targetFound = false;  // the window under the point takes drops
	bool accepted = false;     // its XdndStatus took the drag
	bool handedOver = false;   // it converted the selection, and got the list
	bool finished = false;     // its XdndFinished came
};

class DragSource {
public:
	explicit DragSource(const std::string& server) : connection(XOpenDisplay(server.c_str()), XCloseDisplay)
	{
		if (display == nullptr)
			return;
		const Window root = DefaultRootWindow(display);
		source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
		aware = XInternAtom(display, "XdndAware", False);
		selection = XInternAtom(display, "XdndSelection", False);
		enter = XInternAtom(display, "XdndEnter", False);
		position = XInternAtom(display, "XdndPosition", False);
		status = XInternAtom(display, "XdndStatus", False);
		dropped = XInternAtom(display, "XdndDrop", False);
		leave = XInternAtom(display, "XdndLeave", False);
		finished = XInternAtom(display, "XdndFinished", False);
		copy = XInternAtom(display, "XdndActionCopy", False);
		uriList = XInternAtom(display, "text/uri-list", False);
	}

	bool open() const { return display != nullptr; }

	// Drags the URIs (whole ones, as file:///tmp/a%20b.obj) to (x, y) of
	// the screen and drops them there, on the window whose title ends so,
	// once it is under the point, as a user waits for the window to show.
	Outcome drop(int x, int y, const std::vector<std::string>& uris, const std::string& titleEnd)
	{
		Outcome outcome;
		XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
		XSync(display, False);
		Window target = targetAt(x, y, titleEnd);
		const auto end = std::chrono::steady_clock::now() + kPatience;
		for (; target == 0 && std::chrono::steady_clock::now() < end; usleep(10000))
			target = targetAt(x, y, titleEnd);
		outcome.targetFound = target != 0;
		if (target == 0)
			return outcome;
		XSetSelectionOwner(display, selection, source, CurrentTime);
		send(target, enter, long(kVersion) << 24, long(uriList), 0);
		send(target, position, 0, long(unsigned(x) << 16 | unsigned(y)), CurrentTime, long(copy));
		XEvent reply = {};
		outcome.accepted = await(status, reply) && (reply.xclient.data.l[1] & 1) != 0;
		if (!outcome.accepted) {
			send(target, leave, 0, 0, 0);
			return outcome;
		}
		send(target, dropped, 0, CurrentTime, 0);
		outcome.finished = await(finished, reply, &uris, &outcome.handedOver);
		return outcome;
	}

private:
	static constexpr int kVersion = 5;
	static constexpr auto kPatience = std::chrono::seconds(10);

	bool takesDrops(Window window)
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, after = 0;
		unsigned char* data = nullptr;
		const bool read = XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
							  &after, &data) == Success;
		if (data != nullptr)
			XFree(data);
		return read && type == XA_ATOM && count == 1;
	}

	// The deepest window under the point that takes drops, as the pointer
	// would find it: down from the root through the child under the point;
	// 0 unless its title ends so. A window that goes away meanwhile ends the
	// walk, without the error ending the process.
	Window targetAt(int x, int y, const std::string& titleEnd)
	{
		XSync(display, False);
		const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
		const Window root = DefaultRootWindow(display);
		Window window = root;
		while (window != 0 && (window == root || !takesDrops(window))) {
			int inX = 0, inY = 0;
			Window child = 0;
			if (XTranslateCoordinates(display, root, window, x, y, &inX, &inY, &child) == 0)
				child = 0;
			window = child;
		}
		const bool found = window != 0 && x_session::title_of(display, window).ends_with(titleEnd);
		XSync(display, False);
		XSetErrorHandler(before);
		return found ? window : 0;
	}

	void send(Window target, Atom type, long l1, long l2, long l3, long l4 = 0)
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = target;
		event.xclient.message_type = type;
		event.xclient.format = 32;
		event.xclient.data.l[0] = long(source);
		event.xclient.data.l[1] = l1;
		event.xclient.data.l[2] = l2;
		event.xclient.data.l[3] = l3;
		event.xclient.data.l[4] = l4;
		XSendEvent(display, target, False, NoEventMask, &event);
		XFlush(display);
	}

	// The list as the window asked for it, or a refusal of another form.
	void handOver(const XSelectionRequestEvent& request, const std::vector<std::string>& uris, bool* handedOver)
	{
		XEvent answer = {};
		answer.xselection.type = SelectionNotify;
		answer.xselection.requestor = request.requestor;
		answer.xselection.selection = request.selection;
		answer.xselection.target = request.target;
		answer.xselection.time = request.time;
		answer.xselection.property = 0;
		if (request.selection == selection && request.target == uriList) {
			std::string list;
			for (const std::string& uri : uris)
				list += uri + "\r\n";
			XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
				reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
			answer.xselection.property = request.property;
			*handedOver = true;
		}
		XSendEvent(display, request.requestor, False, NoEventMask, &answer);
		XFlush(display);
	}

	// Waits for the client message of that type, answering the window's
	// requests for the selection meanwhile when uris are given.
	bool await(Atom type, XEvent& event, const std::vector<std::string>* uris = nullptr, bool* handedOver = nullptr)
	{
		const auto end = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < end) {
			if (XPending(display) == 0) {
				usleep(2000);
				continue;
			}
			XNextEvent(display, &event);
			if (event.type == ClientMessage && event.xclient.message_type == type)
				return true;
			if (event.type == SelectionRequest && uris != nullptr)
				handOver(event.xselectionrequest, *uris, handedOver);
		}
		return false;
	}

	const std::unique_ptr<Display, int (*)(Display*)> connection;
	Display* const display = connection.get();
	Window source = 0;
	Atom aware = 0, selection = 0, enter = 0, position = 0, status = 0, dropped = 0, leave = 0, finished = 0, copy = 0,
		 uriList = 0;
};

// The file's URI: file:// and its absolute path, each byte outside the
// unreserved ones and the slash written as %XX.
inline std::string file_uri(const std::string& path)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (const char c : path) {
		const auto byte = static_cast<unsigned char>(c);
		const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
			|| std::string("-._~/").find(c) != std::string::npos;
		uri += plain ? std::string(1, c) : std::string{'%', kHex[byte >> 4], kHex[byte & 15]};
	}
	return uri;
}

} // namespace xdnd

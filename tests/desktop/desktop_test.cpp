// The demo program on a real X server with a window manager, through SDL,
// played as a user and other programs would: covering its window with
// another, switching the focus, pressing Scroll Lock, closing it by signal.
// What the window shows is read back from the server.
#include <csignal>
#include <cstring>
#include <functional>

// Before the X headers, whose macros (None, Bool, Status) clash with it.
#include "program_runner.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace demo_test {
namespace {

// Long enough for several turns of the render loop, drawn or not.
constexpr useconds_t kSettle = 200000;

bool gXFailed = false;

int note_x_error(Display*, XErrorEvent*)
{
	gXFailed = true;
	return 0;
}

// A rectangle of a window, in its own coordinates.
struct Area {
	int x, y, width, height;
};

constexpr Area kLeftHalf = {0, 0, DISPLAY_X / 2, DISPLAY_Y};
constexpr Area kContent = {0, 0, DISPLAY_X, DISPLAY_Y};

class Desktop : public testing::Test {
protected:
	void SetUp() override
	{
		const char* name = std::getenv("VELMOR_TEST_DISPLAY");
		if (name == nullptr || name[0] == '\0')
			GTEST_SKIP() << "no X server: VELMOR_TEST_DISPLAY is unset (scripts/test starts one and sets it)";
		fName = name;
		fDisplay = XOpenDisplay(name);
		if (fDisplay == nullptr)
			GTEST_SKIP() << "no X server: cannot open display " << name;
		XSetErrorHandler(note_x_error);
		fRoot = DefaultRootWindow(fDisplay);
		setLight(false);
	}

	void TearDown() override
	{
		if (fDisplay == nullptr)
			return;
		setLight(false);
		XCloseDisplay(fDisplay);
	}

	// Runs the demo on this server; while it runs, steps are played, and
	// then it gets the signal.
	Ended runDemo(const std::function<void()>& steps, int signal = SIGTERM)
	{
		const std::vector<EnvChange> env = {{"DISPLAY", fName}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}};
		return run_program({}, env, {}, [&](pid_t child) {
			steps();
			kill(child, signal);
		});
	}

	// The demo's window once it is on the screen; 0 (and a failure) when it
	// does not come.
	Window waitForDemo()
	{
		for (int tries = 0; tries < 1000; tries++) {
			if (const Window found = viewableWithTitle(fRoot, kTitle))
				return found;
			usleep(10000);
		}
		ADD_FAILURE() << "the demo's window never showed";
		return 0;
	}

	// The demo's window once it is on the screen and drawing; 0 (and a
	// failure) when it is not.
	Window drawingDemo()
	{
		const Window demo = waitForDemo();
		if (demo == 0 || !changes(demo, kContent)) {
			ADD_FAILURE() << "the demo does not draw";
			return 0;
		}
		return demo;
	}

	std::vector<uint32> grab(Window window, const Area& area)
	{
		XSync(fDisplay, False);
		XImage* image = XGetImage(fDisplay, window, area.x, area.y, unsigned(area.width), unsigned(area.height),
			AllPlanes, ZPixmap);
		std::vector<uint32> pixels;
		if (image == nullptr)
			return pixels;
		for (int y = 0; y < area.height; y++) {
			for (int x = 0; x < area.width; x++)
				pixels.push_back(uint32(XGetPixel(image, x, y)));
		}
		XDestroyImage(image);
		return pixels;
	}

	// The area shows a new frame within the patience.
	bool changes(Window window, const Area& area)
	{
		const std::vector<uint32> before = grab(window, area);
		for (int tries = 0; tries < 2000; tries++) {
			if (grab(window, area) != before)
				return true;
			usleep(5000);
		}
		return false;
	}

	// After a frame in progress has landed, the area stays as it is over
	// several frame periods.
	bool staysUnchanged(Window window, const Area& area)
	{
		usleep(kSettle);
		const std::vector<uint32> before = grab(window, area);
		for (int turn = 0; turn < 5; turn++) {
			usleep(2 * kFramePeriod);
			if (grab(window, area) != before)
				return false;
		}
		return !before.empty();
	}

	// A window of another program's, not managed by the window manager,
	// at a place of the screen.
	Window otherWindow(int x, int y, int width, int height)
	{
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.background_pixel = BlackPixel(fDisplay, DefaultScreen(fDisplay));
		const Window window = XCreateWindow(fDisplay, fRoot, x, y, unsigned(width), unsigned(height), 0,
			CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
		XMapRaised(fDisplay, window);
		XSync(fDisplay, False);
		return window;
	}

	void closeWindow(Window window)
	{
		XDestroyWindow(fDisplay, window);
		XSync(fDisplay, False);
	}

	// The content's top-left corner on the screen.
	std::pair<int, int> placeOf(Window window)
	{
		Window child = 0;
		int x = 0, y = 0;
		XTranslateCoordinates(fDisplay, window, fRoot, 0, 0, &x, &y, &child);
		return {x, y};
	}

	void focus(Window window)
	{
		XSetInputFocus(fDisplay, window, RevertToPointerRoot, CurrentTime);
		XSync(fDisplay, False);
		usleep(50000);
	}

	void pressScrollLock()
	{
		const KeyCode key = XKeysymToKeycode(fDisplay, XK_Scroll_Lock);
		XTestFakeKeyEvent(fDisplay, key, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, key, False, CurrentTime);
		XSync(fDisplay, False);
	}

	// The keyboard's Scroll Lock light, as another program would set it.
	void setLight(bool on)
	{
		XkbSetNamedIndicator(fDisplay, XInternAtom(fDisplay, "Scroll Lock", False), True, on, False, nullptr);
		XSync(fDisplay, False);
	}

	// The light comes on within the patience.
	bool lightComesOn()
	{
		for (int tries = 0; tries < 1000; tries++) {
			Bool on = False;
			XkbGetNamedIndicator(fDisplay, XInternAtom(fDisplay, "Scroll Lock", False), nullptr, &on, nullptr, nullptr);
			if (on)
				return true;
			usleep(10000);
		}
		return false;
	}

	Display* display() const { return fDisplay; }

private:
	Window viewableWithTitle(Window parent, const char* title)
	{
		Window root = 0, up = 0;
		Window* children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(fDisplay, parent, &root, &up, &children, &count))
			return 0;
		Window found = 0;
		for (unsigned i = 0; i < count && found == 0; i++) {
			char* name = nullptr;
			XWindowAttributes attributes;
			const bool named = XFetchName(fDisplay, children[i], &name) && name != nullptr && std::strcmp(name, title) == 0;
			if (name != nullptr)
				XFree(name);
			if (named && XGetWindowAttributes(fDisplay, children[i], &attributes) && attributes.map_state == IsViewable)
				found = children[i];
			else
				found = viewableWithTitle(children[i], title);
		}
		if (children != nullptr)
			XFree(children);
		return found;
	}

	std::string fName;
	Display* fDisplay = nullptr;
	Window fRoot = 0;
};

// Closed by a signal, as the close button closes it.
void expectClosedWell(const Ended& ended)
{
	EXPECT_TRUE(ended.exited && ended.status == 0) << "exited " << ended.exited << ", status " << ended.status
												   << "\n" << ended.err;
	const std::vector<std::string> lines = lines_of(ended.out);
	ASSERT_EQ(lines.size(), 1u) << ended.out;
	EXPECT_GT(rate_of(lines[0]), 0) << lines[0];
}

TEST_F(Desktop, ACoveredWindowIsNotDrawnUntilUncovered)
{
	const Ended ended = runDemo([&] {
		const Window demo = drawingDemo();
		ASSERT_NE(demo, 0u);
		const auto [x, y] = placeOf(demo);
		const Window cover = otherWindow(x + DISPLAY_X / 2, y, DISPLAY_X, DISPLAY_Y);
		EXPECT_TRUE(staysUnchanged(demo, kLeftHalf)) << "a partly covered window was drawn";
		closeWindow(cover);
		EXPECT_TRUE(changes(demo, kContent)) << "the uncovered window is not drawn again";
	});
	expectClosedWell(ended);
}

TEST_F(Desktop, ScrollLockIsTheKeyboardsAcrossFocusChanges)
{
	const Ended ended = runDemo([&] {
		const Window demo = drawingDemo();
		ASSERT_NE(demo, 0u);
		const Window other = otherWindow(0, 500, 50, 50);
		focus(demo);
		pressScrollLock();
		EXPECT_TRUE(lightComesOn()) << "the keyboard's light stays off";
		EXPECT_TRUE(staysUnchanged(demo, kContent)) << "Scroll Lock does not pause";
		focus(other);
		focus(demo);
		pressScrollLock();
		EXPECT_TRUE(changes(demo, kContent)) << "the press after a focus change does not resume";
		focus(other);
		setLight(true);
		EXPECT_TRUE(staysUnchanged(demo, kContent)) << "Scroll Lock set elsewhere does not pause";
		setLight(false);
		EXPECT_TRUE(changes(demo, kContent)) << "Scroll Lock cleared elsewhere does not resume";
		closeWindow(other);
	}, SIGINT);
	expectClosedWell(ended);
}

TEST_F(Desktop, ScrollLockOnAtTheStartPauses)
{
	setLight(true);
	const Ended ended = runDemo([&] {
		const Window demo = waitForDemo();
		ASSERT_NE(demo, 0u);
		EXPECT_TRUE(staysUnchanged(demo, kContent)) << "the demo draws with Scroll Lock on";
		setLight(false);
		EXPECT_TRUE(changes(demo, kContent)) << "the demo does not draw once Scroll Lock is off";
	});
	expectClosedWell(ended);
}

TEST_F(Desktop, TheContentStandsWhereTheWindowWasPutNotItsFrame)
{
	const Ended ended = runDemo([&] {
		const Window demo = drawingDemo();
		ASSERT_NE(demo, 0u);
		EXPECT_EQ(placeOf(demo), std::make_pair(int(kWindowLeft), int(kWindowTop)));
	});
	expectClosedWell(ended);
}

// The largest scale up to 3 whose virtual screen holds the window's place.
int fitting_scale(int width, int height)
{
	int scale = 3;
	while (scale > 1 && (width / scale < kWindowLeft + DISPLAY_X || height / scale < kWindowTop + DISPLAY_Y))
		scale--;
	return scale;
}

TEST_F(Desktop, AScaleThatDoesNotFitGivesWayToTheLargestThatFits)
{
	const int screen = DefaultScreen(display());
	const int scale = fitting_scale(DisplayWidth(display(), screen), DisplayHeight(display(), screen));
	if (scale == 3)
		GTEST_SKIP() << "this X server's screen is large enough for --scale 3";
	const Ended ended = run_program({"--scale", "3", "--frames", "10"},
		{{"DISPLAY", std::string(std::getenv("VELMOR_TEST_DISPLAY"))}, {"SDL_VIDEODRIVER", {}}});
	EXPECT_TRUE(ended.exited && ended.status == 0) << ended.status << "\n" << ended.err;
	EXPECT_EQ(ended.err, "velmor-demo: a window at --scale 3 does not fit on the display: using "
		+ std::to_string(scale) + "\n");
	EXPECT_GT(rate_of(ended.out.substr(0, ended.out.find('\n'))), 0) << ended.out;
}

} // namespace
} // namespace demo_test

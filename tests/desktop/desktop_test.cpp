// The demo program on a real X server with a window manager, through SDL,
// played as a user and other programs would, with the server's own input
// (XTest): covering its window with another, switching the focus, clicking
// and pressing keys, closing it by signal. What the window shows is read
// back from the server.
#include <csignal>
#include <cstring>
#include <functional>
#include <set>

// Before the X headers, whose macros (None, Bool, Status) clash with it.
#include "program_runner.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace demo_test {
namespace {

// Long enough for several turns of the render loop, drawn or not.
constexpr useconds_t kSettle = 200000;
// More frames than a test's run draws.
constexpr int32 kFramesInAMinute = 60 * 50;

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

// The child process ends within a few seconds; it is left for its parent
// to collect.
bool endsSoon(pid_t child)
{
	const std::string stat = "/proc/" + std::to_string(child) + "/stat";
	for (int tries = 0; tries < 500; tries++) {
		char state = 0;
		if (FILE* file = std::fopen(stat.c_str(), "r")) {
			const int read = std::fscanf(file, "%*d (%*[^)]) %c", &state);
			std::fclose(file);
			if (read == 1 && state == 'Z')
				return true;
		}
		usleep(10000);
	}
	return false;
}

// Closed by a signal, as the close button closes it.
void expectClosedWell(const Ended& ended)
{
	EXPECT_TRUE(ended.exited && ended.status == 0) << "exited " << ended.exited << ", status " << ended.status
												   << "\n" << ended.err;
	const std::vector<std::string> lines = lines_of(ended.out);
	ASSERT_EQ(lines.size(), 1u) << ended.out;
	EXPECT_GT(rate_of(lines[0]), 0) << lines[0];
}

class Desktop : public testing::Test {
public:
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
	// then it gets the signal, on which it must end soon.
	Ended runDemo(const std::function<void()>& steps, int signal = SIGTERM)
	{
		return run_program({}, desktopEnvironment(), {}, [&](pid_t child) {
			steps();
			kill(child, signal);
			if (!endsSoon(child)) {
				ADD_FAILURE() << "the demo goes on after the signal";
				kill(child, SIGKILL);
			}
		});
	}

	// Runs the demo, plays steps on its window once it draws, closes it by
	// the signal and expects it to close well.
	void playOnDrawingDemo(const std::function<void(Window)>& steps, int signal = SIGTERM)
	{
		const Ended ended = runDemo([&] {
			if (const Window demo = drawingDemo())
				steps(demo);
		}, signal);
		expectClosedWell(ended);
	}

	// The demo's environment on this server, with changes.
	std::vector<EnvChange> desktopEnvironment(const std::vector<EnvChange>& changes = {}) const
	{
		std::vector<EnvChange> env = {{"DISPLAY", fName}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}},
			{"VELMOR_SCALE", {}}, {"VELMOR_SCREEN", {}}};
		env.insert(env.end(), changes.begin(), changes.end());
		return env;
	}

	// The demo's window once it is on the screen; 0 (and a failure) when it
	// does not come.
	Window waitForDemo()
	{
		for (int tries = 0; tries < 1000; tries++) {
			if (const Window found = viewableWithTitle(kTitle))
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

	// The window has the keyboard's focus within the patience.
	bool getsTheFocus(Window window)
	{
		for (int tries = 0; tries < 1000; tries++) {
			Window focused = 0;
			int revert = 0;
			XGetInputFocus(fDisplay, &focused, &revert);
			if (focused == window)
				return true;
			usleep(10000);
		}
		return false;
	}

	// Clicks into the window, as a user does to give it the focus, and waits
	// until it has it.
	void focusByClick(Window window)
	{
		click(window, DISPLAY_X / 2, DISPLAY_Y / 2);
		EXPECT_TRUE(getsTheFocus(window)) << "the click does not give the window the focus";
	}

	// The About box, asked for in the demo's window as a user asks; 0 (and
	// a failure) when not one box shows.
	Window openAboutBox(Window demo)
	{
		focusByClick(demo);
		press(XK_a, XK_Alt_L);
		return waitForBox(demo);
	}

	// The window's boxes are gone within the patience.
	bool boxGoes(Window owner)
	{
		for (int tries = 0; tries < 1000; tries++) {
			if (boxesOf(owner).empty())
				return true;
			usleep(10000);
		}
		return false;
	}

	void pressScrollLock() { press(XK_Scroll_Lock); }

	// A key pressed and released, with a modifier held where one is given.
	void press(KeySym symbol, KeySym modifier = NoSymbol)
	{
		const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(fDisplay, modifier) : 0;
		const KeyCode key = XKeysymToKeycode(fDisplay, symbol);
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, key, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, key, False, CurrentTime);
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, False, CurrentTime);
		XSync(fDisplay, False);
	}

	// A click of the first button at a point of a window, as the mouse gives it.
	void click(Window window, int x, int y)
	{
		const auto [left, top] = placeOf(window);
		XTestFakeMotionEvent(fDisplay, -1, left + x, top + y, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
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

	// The boxes on the screen that belong to the window.
	std::vector<Window> boxesOf(Window owner)
	{
		std::vector<Window> boxes;
		forEachViewable(fRoot, [&](Window window) {
			Window transientFor = 0;
			if (XGetTransientForHint(fDisplay, window, &transientFor) && transientFor == owner)
				boxes.push_back(window);
		});
		return boxes;
	}

	// The window's one box, once it shows; 0 (and a failure) when none or
	// more than one does.
	Window waitForBox(Window owner)
	{
		for (int tries = 0; tries < 1000; tries++) {
			const std::vector<Window> boxes = boxesOf(owner);
			if (boxes.size() == 1)
				return boxes[0];
			if (boxes.size() > 1)
				break;
			usleep(10000);
		}
		ADD_FAILURE() << "the window does not show one box of its own";
		return 0;
	}

	// The window's class as the window manager reads it.
	std::string classOf(Window window)
	{
		XClassHint hint = {};
		if (!XGetClassHint(fDisplay, window, &hint))
			return {};
		std::string name = std::string(hint.res_name) + "/" + hint.res_class;
		XFree(hint.res_name);
		XFree(hint.res_class);
		return name;
	}

	std::string titleOf(Window window)
	{
		char* name = nullptr;
		std::string title;
		if (XFetchName(fDisplay, window, &name) && name != nullptr)
			title = name;
		if (name != nullptr)
			XFree(name);
		return title;
	}

	// The icon the window gives the window manager: its width, its height
	// and its pixels as ARGB; empty where it gives none.
	std::vector<unsigned long> iconOf(Window window)
	{
		Atom type = 0;
		int format = 0;
		unsigned long count = 0, left = 0;
		unsigned char* data = nullptr;
		std::vector<unsigned long> icon;
		if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, "_NET_WM_ICON", False), 0, 1 << 16, False,
				XA_CARDINAL, &type, &format, &count, &left, &data) == Success && data != nullptr && format == 32) {
			const auto* values = reinterpret_cast<const unsigned long*>(data);
			icon.assign(values, values + count);
		}
		if (data != nullptr)
			XFree(data);
		return icon;
	}

	// The window's content on the screen.
	Area areaOf(Window window)
	{
		XWindowAttributes attributes = {};
		XGetWindowAttributes(fDisplay, window, &attributes);
		const auto [x, y] = placeOf(window);
		return {x, y, attributes.width, attributes.height};
	}

	// The first viewable window with the title, parents first, the lowest
	// first among siblings; 0 for none.
	Window viewableWithTitle(const char* title)
	{
		Window found = 0;
		forEachViewable(fRoot, [&](Window window) {
			if (found == 0 && titleOf(window) == title)
				found = window;
		});
		return found;
	}

	Display* display() const { return fDisplay; }

	// The screen's size, for tests that need to know what fits on it.
	std::pair<int, int> screenSize() const
	{
		const int screen = DefaultScreen(fDisplay);
		return {DisplayWidth(fDisplay, screen), DisplayHeight(fDisplay, screen)};
	}

private:
	// Calls visit for every viewable window below parent, parents first.
	void forEachViewable(Window parent, const std::function<void(Window)>& visit)
	{
		Window root = 0, up = 0;
		Window* children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(fDisplay, parent, &root, &up, &children, &count))
			return;
		for (unsigned i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(fDisplay, children[i], &attributes) && attributes.map_state == IsViewable) {
				visit(children[i]);
				forEachViewable(children[i], visit);
			}
		}
		if (children != nullptr)
			XFree(children);
	}


	std::string fName;
	Display* fDisplay = nullptr;
	Window fRoot = 0;
};

TEST_F(Desktop, ACoveredWindowIsNotDrawnUntilUncovered)
{
	playOnDrawingDemo([&](Window demo) {
		const auto [x, y] = placeOf(demo);
		const Window cover = otherWindow(x + DISPLAY_X / 2, y, DISPLAY_X, DISPLAY_Y);
		EXPECT_TRUE(staysUnchanged(demo, kLeftHalf)) << "a partly covered window was drawn";
		closeWindow(cover);
		EXPECT_TRUE(changes(demo, kContent)) << "the uncovered window is not drawn again";
	});
}

TEST_F(Desktop, ScrollLockIsTheKeyboardsAcrossFocusChanges)
{
	playOnDrawingDemo([&](Window demo) {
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
	playOnDrawingDemo([&](Window demo) {
		EXPECT_EQ(placeOf(demo), std::make_pair(int(kWindowLeft), int(kWindowTop)));
	});
}

TEST_F(Desktop, TheClickThatFocusesTheWindowLetsTheFunctionKeysWork)
{
	playOnDrawingDemo([&](Window demo) {
		const Window other = otherWindow(0, 500, 50, 50);
		focus(other);
		// A user's key comes after the window manager has passed the focus on.
		focusByClick(demo);
		press(XK_F2);
		usleep(kSettle);
		setLight(true);
		ASSERT_TRUE(staysUnchanged(demo, kContent)) << "Scroll Lock does not pause";
		SceneReplica replica(VELMOR_ASSETS_DIR);
		EXPECT_NE(replica.find(grab(demo, kContent), 2, 0, kFramesInAMinute), 0)
			<< "the window does not show object 2 flat-shaded after one click and F2";
		closeWindow(other);
	});
}

// As another program, or a user's drag of the frame, asks the window
// manager: the demo's window is not resizable, so it keeps its size.
TEST_F(Desktop, AResizeRequestLeavesTheDemoAtItsSize)
{
	playOnDrawingDemo([&](Window demo) {
		XResizeWindow(display(), demo, 2 * DISPLAY_X, DISPLAY_Y / 2);
		XSync(display(), False);
		usleep(kSettle);
		const Area area = areaOf(demo);
		EXPECT_EQ(std::make_pair(area.width, area.height), std::make_pair(int(DISPLAY_X), int(DISPLAY_Y)));
		EXPECT_TRUE(changes(demo, kContent)) << "the demo does not draw after the request";
	});
}

TEST_F(Desktop, TheWindowHasAnIconOfItsOwn)
{
	playOnDrawingDemo([&](Window demo) {
		const std::vector<unsigned long> icon = iconOf(demo);
		ASSERT_GE(icon.size(), 2u) << "the window gives no icon";
		ASSERT_EQ(icon.size(), 2 + icon[0] * icon[1]);
		// Xlib hands each 32-bit value on in a long, widened with its sign.
		const auto opaque = std::count_if(icon.begin() + 2, icon.end(), [](unsigned long pixel) { return (pixel >> 24 & 0xFF) == 0xFF; });
		const std::set<unsigned long> colours(icon.begin() + 2, icon.end());
		EXPECT_GT(opaque, long(icon.size() / 4)) << "the icon is mostly clear";
		EXPECT_GT(colours.size(), 16u) << "the icon is flat, not a drawing";
	});
}

bool overlap(const Area& a, const Area& b)
{
	return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A way a user closes the About box.
struct BoxClosing {
	const char* name;
	std::function<void(Desktop&, Window box)> close;
};

class DesktopAboutBox : public Desktop, public testing::WithParamInterface<BoxClosing> {};

void PrintTo(const BoxClosing& closing, std::ostream* stream)
{
	*stream << closing.name;
}

const BoxClosing kBoxClosings[] = {
	{"Return", [](Desktop& desktop, Window) { desktop.press(XK_Return); }},
	{"Escape", [](Desktop& desktop, Window) { desktop.press(XK_Escape); }},
	// Its one button stands in its lower right corner, within the margin.
	{"ClickOnNeat", [](Desktop& desktop, Window box) {
		const Area area = desktop.areaOf(box);
		desktop.click(box, area.width - 24, area.height - 24);
	}},
};

TEST_P(DesktopAboutBox, IsTheDemosDialogBesideItUntilClosed)
{
	playOnDrawingDemo([&](Window demo) {
		const Window box = openAboutBox(demo);
		ASSERT_NE(box, 0u);
		EXPECT_EQ(titleOf(box), kTitle);
		EXPECT_EQ(classOf(box), classOf(demo));
		EXPECT_NE(classOf(box), "");
		EXPECT_FALSE(overlap(areaOf(box), areaOf(demo))) << "the box covers the demo on a screen with room";
		ASSERT_TRUE(getsTheFocus(box));
		GetParam().close(*this, box);
		EXPECT_TRUE(boxGoes(demo)) << "the box stays";
		EXPECT_TRUE(changes(demo, kContent)) << "the demo does not draw once the box is closed";
	});
}

INSTANTIATE_TEST_SUITE_P(Closings, DesktopAboutBox, testing::ValuesIn(kBoxClosings),
	[](const testing::TestParamInfo<BoxClosing>& info) { return std::string(info.param.name); });

TEST_F(Desktop, AltAWhileTheBoxIsOpenBringsThatBoxToTheFront)
{
	playOnDrawingDemo([&](Window demo) {
		const Window box = openAboutBox(demo);
		ASSERT_NE(box, 0u);
		focusByClick(demo);
		press(XK_a, XK_Alt_L);
		EXPECT_TRUE(getsTheFocus(box)) << "the open box does not come to the front";
		usleep(kSettle);
		EXPECT_EQ(boxesOf(demo), std::vector<Window>{box});
		press(XK_Escape);
		EXPECT_TRUE(boxGoes(demo)) << "Escape does not close the box";
		usleep(kSettle);
		EXPECT_TRUE(boxesOf(demo).empty()) << "a second box was queued";
	});
}

TEST_F(Desktop, SigintWithTheAboutBoxOpenClosesTheDemoAtOnce)
{
	playOnDrawingDemo([&](Window demo) { EXPECT_NE(openAboutBox(demo), 0u); }, SIGINT);
	EXPECT_EQ(viewableWithTitle(kTitle), 0u) << "a window of the demo's stays on the screen";
}

// A scale asked for by option or environment, on the screen that
// scripts/test starts, and what comes of it.
struct ScaleCase {
	const char* name;
	std::vector<std::string> args;
	std::vector<EnvChange> env;
	int status;
	std::string err;
	int windowSide;   // the window shown, 0 for none
};

const ScaleCase kScaleCases[] = {
	{"OptionThatFitsAtThePlace", {"--scale", "3"}, {}, 0, "", 3 * DISPLAY_X},
	{"OptionThatDoesNotFit", {"--scale", "4"}, {}, 0,
		"velmor-demo: a window at --scale 4 does not fit on the display: using 3\n", 3 * DISPLAY_X},
	{"Environment", {}, {{"VELMOR_SCALE", "2"}}, 0, "", 2 * DISPLAY_X},
	{"EnvironmentThatDoesNotFit", {}, {{"VELMOR_SCALE", "9"}}, 0,
		"velmor-demo: a window at VELMOR_SCALE=9 does not fit on the display: using 3\n", 3 * DISPLAY_X},
	{"EnvironmentGivesWayToTheOption", {"--scale", "1"}, {{"VELMOR_SCALE", "2"}}, 0, "", DISPLAY_X},
	{"EnvironmentNotWhole", {}, {{"VELMOR_SCALE", "abc"}}, 2,
		"velmor-demo: VELMOR_SCALE takes a whole number from 1 to 16, not \"abc\"\nTry velmor-demo --help.\n", 0},
	{"EnvironmentOutOfRange", {}, {{"VELMOR_SCALE", "99"}}, 2,
		"velmor-demo: VELMOR_SCALE takes a whole number from 1 to 16, not \"99\"\nTry velmor-demo --help.\n", 0},
};

void PrintTo(const ScaleCase& scale, std::ostream* stream)
{
	*stream << scale.name;
}

class DesktopScale : public Desktop, public testing::WithParamInterface<ScaleCase> {};

TEST_P(DesktopScale, GivesTheWindowAndTheMessageAsTheOptionDoes)
{
	if (screenSize() != std::make_pair(1024, 768))
		GTEST_SKIP() << "the cases are for the 1024 x 768 screen that scripts/test starts";
	const ScaleCase& scale = GetParam();
	std::vector<std::string> args = scale.args;
	// A run that is refused ends on its own; one that is not ends in time.
	args.insert(args.end(), {"--seconds", "10"});
	int side = 0;
	const Ended ended = run_program(args, desktopEnvironment(scale.env), {}, [&](pid_t child) {
		if (scale.windowSide == 0 || !catches_closing_signals(child))
			return;
		XWindowAttributes attributes = {};
		if (const Window demo = waitForDemo(); demo != 0 && XGetWindowAttributes(display(), demo, &attributes))
			side = attributes.width == attributes.height ? attributes.width : -1;
		kill(child, SIGTERM);
	});
	EXPECT_TRUE(ended.exited) << "ended by signal " << ended.status;
	EXPECT_EQ(ended.status, scale.status) << ended.err;
	EXPECT_EQ(ended.err, scale.err);
	EXPECT_EQ(side, scale.windowSide);
}

INSTANTIATE_TEST_SUITE_P(Scales, DesktopScale, testing::ValuesIn(kScaleCases),
	[](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace demo_test

// The viewer on a real X server with a window manager, driven through the
// server's own input (XTest): the function keys choose the render mode, as
// the demo's do, and the viewer's own keys stop the turn, reset the view,
// take the next up axis or file, write the frame, show the keys and close
// the window; the window is resized as the window manager resizes it. The
// window's last frame after the keys is the frame drawn without a window in
// the mode, pose and size they chose. A model that takes seconds to read
// has the window up meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "model_files.h"
#include "viewer_harness.h"
#include "x_session.h"

#include <X11/keysym.h>

namespace {

// Where the viewer puts its window's content, and at what size here.
constexpr x_session::Area kContent = {64, 64, 160, 160};
// The size a test resizes the window to.
constexpr int kResizedWidth = 280;
constexpr int kResizedHeight = 140;

// What the window shows after a pause of several frames (one is drawn
// every 20 ms or so).
std::vector<uint32_t> settled(x_session::XSession& x, const x_session::Area& content = kContent)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	return x.pixels(content);
}

struct Session {
	const char* name;
	// After the window draws and a click into it; ends with a key that
	// closes the window, long before the frames of the run are drawn.
	std::function<void(x_session::XSession&)> hands;
	int mode;  // what the last frame is drawn in
	bool takesAPicture = false;  // of the frame shown, by S
	// The files given, written by the test ("empty" as an empty file), and
	// the one the last frame shows.
	std::vector<std::string> files = {"figure"};
	std::string shown = "figure";
	const char* up = "+Y";  // the up axis of the last frame, which U steps through and says
	const char* size = "160x160";  // of the last frame
};

// The turn stopped and the starting pose again, which the 180th frame of a
// run, one whole turn on, shows.
void startingPose(x_session::XSession& x)
{
	x.press(XK_space);
	x.press(XK_r);
	settled(x);
}

void startingPoseAndClose(x_session::XSession& x, KeySym close)
{
	startingPose(x);
	x.press(close);
}

std::function<void(x_session::XSession&)> keysThenStartingPose(std::vector<KeySym> keys)
{
	return [keys](x_session::XSession& x) {
		for (KeySym key : keys)
			x.press(key);
		startingPoseAndClose(x, XK_q);
	};
}

// The turn stops, a drag still turns the model, and R goes back.
void stopDragAndReset(x_session::XSession& x)
{
	x.press(XK_space);
	const std::vector<uint32_t> stopped = settled(x);
	EXPECT_EQ(settled(x), stopped) << "the model turns on after Space";
	x.drag(kContent, 40, 25);
	EXPECT_NE(settled(x), stopped) << "a drag does not turn the stopped model";
	x.press(XK_r);
	settled(x);
	x.press(XK_q);
}

void keysShown(x_session::XSession& x)
{
	x.press(XK_h);
	bool shown = false;
	for (int tries = 0; tries < 100 && !shown; tries++, usleep(50000))
		shown = x.hasWindowTitled("velmor-view: keys");
	EXPECT_TRUE(shown) << "no window of the keys";
	x.press(XK_Return);
	x.click(kContent);
	startingPoseAndClose(x, XK_q);
}

// S writes the frame shown to the first free numbered picture of the
// working folder, the run's own folder here, which holds a first one.
void pictureTaken(x_session::XSession& x)
{
	startingPose(x);
	x.press(XK_s);
	settled(x);
	x.press(XK_q);
}

std::string writtenFile(const std::string& name, const std::string& folder)
{
	if (name == "empty") {
		viewer_test::write_file(folder + "/empty.obj", "");
		return folder + "/empty.obj";
	}
	return model_files::write_model(name == "cube" ? model_files::cube() : model_files::figure(), model_files::Format::obj,
		folder);
}

// The title names the file shown after the steps.
std::function<void(x_session::XSession&)> stepsThroughFiles(std::vector<KeySym> keys, std::string shown)
{
	return [keys, shown](x_session::XSession& x) {
		for (KeySym key : keys) {
			x.press(key);
			settled(x);
		}
		EXPECT_TRUE(x.waitForWindowTitled(shown + ".obj - velmor-view")) << "the title does not name " << shown;
		startingPoseAndClose(x, XK_q);
	};
}

// The width over the height of what is not the black background.
double proportions(const std::vector<uint32_t>& pixels, int width)
{
	int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
	for (size_t i = 0; i < pixels.size(); i++) {
		if ((pixels[i] & 0xFFFFFF) == 0)
			continue;
		const int x = int(i % size_t(width)), y = int(i / size_t(width));
		left = std::min(left, x);
		right = std::max(right, x);
		top = std::min(top, y);
		bottom = std::max(bottom, y);
	}
	return right < left ? 0 : double(right - left + 1) / double(bottom - top + 1);
}

// The window's content once it has the size, or as it is after five seconds.
x_session::Area contentSized(x_session::XSession& x, Window window, int width, int height)
{
	x_session::Area content = x.contentOf(window);
	for (int tries = 0; tries < 500 && (content.width != width || content.height != height); tries++, usleep(10000))
		content = x.contentOf(window);
	return content;
}

// The stopped model, resized by the window manager, is drawn over the whole
// new content at the same proportions.
void resized(x_session::XSession& x)
{
	startingPose(x);
	const double before = proportions(x.pixels(kContent), kContent.width);
	const Window window = x.windowTitled("figure.obj - velmor-view");
	x.resize(window, kResizedWidth, kResizedHeight);
	const x_session::Area content = contentSized(x, window, kResizedWidth, kResizedHeight);
	EXPECT_EQ(content.width, kResizedWidth);
	EXPECT_EQ(content.height, kResizedHeight);
	const double after = proportions(settled(x, content), content.width);
	EXPECT_GT(before, 0);
	EXPECT_NEAR(after, before, 0.03 * before) << "the model's width over its height before and after the resize";
	x.press(XK_q);
}

void PrintTo(const Session& c, std::ostream* os)
{
	*os << c.name;
}

// The window starts in mode 4.
const Session kSessions[] = {
	{"F1IsTheWireframe", keysThenStartingPose({XK_F1}), 1},
	{"F8IsTheLastModeAndF9NoMode", keysThenStartingPose({XK_F8, XK_F9}), 8},
	{"SpaceDragRAndQ", stopDragAndReset, 4},
	{"EscapeCloses", [](x_session::XSession& x) { startingPoseAndClose(x, XK_Escape); }, 4},
	{"HShowsTheKeys", keysShown, 4},
	{"SWritesTheFrameShown", pictureTaken, 4, true},
	{"UTakesTheNextUpAxis", keysThenStartingPose({XK_u}), 4, false, {"figure"}, "figure", "+Z"},
	{"PageDownToTheNextFile", stepsThroughFiles({XK_Next}, "figure"), 4, false, {"cube", "figure"}, "figure"},
	// Up from the first is the last; a file that cannot be read leaves the
	// one shown.
	{"PageUpAroundAndPastABrokenFile", stepsThroughFiles({XK_Prior, XK_Prior}, "figure"), 4, false,
		{"cube", "empty", "figure"}, "figure"},
	{"ResizedDrawsAtTheNewSize", resized, 4, false, {"figure"}, "figure", "+Y", "280x140"},
};

class ViewerSessions : public testing::TestWithParam<Session> {};

TEST_P(ViewerSessions, EndWithTheFrameTheyAskedFor)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	const std::string folder = viewer_test::fresh_folder(std::string("session-") + GetParam().name);
	std::vector<std::string> files;
	for (const std::string& name : GetParam().files)
		files.push_back(writtenFile(name, folder));
	const std::string model = writtenFile(GetParam().shown, folder);

	setenv("DISPLAY", x.name().c_str(), 1);
	for (const char* variable : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELMOR_SCREEN"})
		unsetenv(variable);
	viewer_test::write_file(folder + "/velmor-view-0001.png", "taken before");
	viewer_test::Run inWindow;
	std::thread viewer([&] {
		std::vector<std::string> arguments = {"--size", "160x160", "--frames", "1000000", "--screenshot", folder + "/window.png"};
		arguments.insert(arguments.end(), files.begin(), files.end());
		inWindow = viewer_test::run_viewer(arguments, folder, true);
	});
	const bool drawing = x.changes(kContent);
	const bool titled = x.hasWindowTitled(GetParam().files.front() + ".obj - velmor-view");
	x.click(kContent);
	GetParam().hands(x);
	viewer.join();
	unsetenv("DISPLAY");
	ASSERT_TRUE(drawing) << "the viewer's window does not draw";
	EXPECT_TRUE(titled) << "the window's title does not name the file";
	ASSERT_EQ(inWindow.exitStatus, 0);

	ASSERT_EQ(viewer_test::run_viewer({"--headless", "--size", GetParam().size, "--frames", "180", "--mode",
		std::to_string(GetParam().mode), "--up", GetParam().up, "--screenshot", folder + "/memory.png", model}, folder)
				  .exitStatus, 0);
	const std::string window = viewer_test::contents(folder + "/window.png");
	EXPECT_FALSE(window.empty());
	EXPECT_TRUE(window == viewer_test::contents(folder + "/memory.png"))
		<< "the window's last frame is not mode " << GetParam().mode << "'s in the starting pose: " << folder;
	const bool said = std::find(inWindow.errorLines.begin(), inWindow.errorLines.end(),
		"velmor-view: frame written to velmor-view-0002.png") != inWindow.errorLines.end();
	EXPECT_EQ(said, GetParam().takesAPicture);
	const bool broken = std::find(GetParam().files.begin(), GetParam().files.end(), "empty") != GetParam().files.end();
	const bool toldOfTheBrokenFile = std::find(inWindow.errorLines.begin(), inWindow.errorLines.end(),
		"velmor-view: " + folder + "/empty.obj: the file is empty") != inWindow.errorLines.end();
	EXPECT_EQ(toldOfTheBrokenFile, broken);
	const bool upTurned = std::string(GetParam().up) != "+Y";
	const bool toldOfTheUpAxis = std::find(inWindow.errorLines.begin(), inWindow.errorLines.end(),
		std::string("velmor-view: up axis ") + GetParam().up) != inWindow.errorLines.end();
	EXPECT_EQ(toldOfTheUpAxis, upTurned);
	if (GetParam().takesAPicture) {
		EXPECT_TRUE(viewer_test::contents(folder + "/velmor-view-0002.png") == window) << "not the frame shown";
	}
}

INSTANTIATE_TEST_SUITE_P(Desktop, ViewerSessions, testing::ValuesIn(kSessions),
	[](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// A model that takes seconds to read, written once for the cases.
class ViewerLoading : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		folder = viewer_test::fresh_folder("long-load");
		model = model_files::write_model(model_files::sphere(2000000), model_files::Format::ply, folder);
	}

	static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

	// Whether every pixel of the content is the background asked for.
	static bool onlyBackground(const std::vector<uint32_t>& pixels)
	{
		return !pixels.empty()
			&& std::all_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return (pixel & 0xFFFFFF) == kBackground; });
	}

	// Waits up to half a minute for the content to be, or not to be, only
	// the background.
	static bool waitForBackground(x_session::XSession& x, bool only)
	{
		for (int tries = 0; tries < 3000; tries++, usleep(10000)) {
			if (onlyBackground(x.pixels(kContent)) == only)
				return true;
		}
		return false;
	}

	// The viewer on the model, with more arguments, while hands play.
	static viewer_test::Run runWhile(x_session::XSession& x, const std::vector<std::string>& more,
		const std::function<void()>& hands)
	{
		setenv("DISPLAY", x.name().c_str(), 1);
		for (const char* variable : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELMOR_SCREEN"})
			unsetenv(variable);
		viewer_test::Run run;
		std::thread viewer([&] {
			std::vector<std::string> arguments = {"--size", "160x160", "--frames", "1000000", "--background", "336699"};
			arguments.insert(arguments.end(), more.begin(), more.end());
			arguments.push_back(model);
			run = viewer_test::run_viewer(arguments, folder);
		});
		hands();
		viewer.join();
		unsetenv("DISPLAY");
		return run;
	}

	static bool said(const viewer_test::Run& run, const std::function<bool(const std::string&)>& line)
	{
		return std::any_of(run.errorLines.begin(), run.errorLines.end(), line);
	}

	static constexpr uint32_t kBackground = 0x336699;
	static const char* const kLoadingTitle;
	static inline std::string folder;
	static inline std::string model;
};

const char* const ViewerLoading::kLoadingTitle = "loading sphere.ply - velmor-view";

// The window is up with the background while the model loads, then shows
// it, and the time taken is said.
TEST_F(ViewerLoading, ShowsTheWindowAndTheBackgroundMeanwhile)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	bool loadingTitled = false, backgroundShown = false, titled = false, modelShown = false;
	const viewer_test::Run run = runWhile(x, {}, [&] {
		loadingTitled = x.waitForWindowTitled(kLoadingTitle);
		backgroundShown = loadingTitled && waitForBackground(x, true);
		titled = backgroundShown && x.waitForWindowTitled("sphere.ply - velmor-view", 30);
		modelShown = titled && waitForBackground(x, false);
		x.click(kContent);
		x.press(XK_q);
	});
	EXPECT_TRUE(loadingTitled) << "no window titled \"" << kLoadingTitle << "\"";
	EXPECT_TRUE(backgroundShown) << "the loading window does not show the background";
	EXPECT_TRUE(titled) << "the title does not name the file once it is read";
	EXPECT_TRUE(modelShown) << "the model is not drawn once it is read";
	EXPECT_EQ(run.exitStatus, 0);
	const std::string start = "velmor-view: " + model + ": loaded in ";
	EXPECT_TRUE(said(run, [&](const std::string& line) {
		return line.rfind(start, 0) == 0 && line.size() > start.size() + 2 && line.ends_with(" s");
	})) << "the time taken is not said";
}

// A read given up after the window came: the window closes on its own, and
// the run fails with the reason.
TEST_F(ViewerLoading, AReadGivenUpClosesTheWindow)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	bool loadingTitled = false;
	const viewer_test::Run run
		= runWhile(x, {"--import-seconds", "2"}, [&] { loadingTitled = x.waitForWindowTitled(kLoadingTitle); });
	EXPECT_TRUE(loadingTitled) << "no window titled \"" << kLoadingTitle << "\"";
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_TRUE(said(run, [&](const std::string& line) { return line.rfind("velmor-view: " + model + ": ", 0) == 0; }))
		<< "the reason is not said";
}

} // namespace

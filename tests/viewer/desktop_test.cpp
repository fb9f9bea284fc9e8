// The viewer on a real X server with a window manager, driven through the
// server's own input (XTest) and its drag-and-drop protocol: the function
// keys choose the render mode, as the demo's do, and the viewer's own keys
// stop the turn, reset the view, take the next up axis or file, draw the
// edges, write the frame, show the keys and close the window; the window is
// resized as the window manager resizes it; files dragged from another
// program and dropped on the window join the files given. The window's last
// frame after the keys is the frame drawn without a window in the mode, pose
// and size they chose. A model that takes seconds to read has the window up
// meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "model_files.h"
#include "viewer_harness.h"
#include "x_session.h"
#include "xdnd_source.h"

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
	bool edges = false;     // the last frame has the edges drawn over it
	// The files dropped on the window after the click, before the hands,
	// drop by drop; written by the test in a folder beside the one of the
	// files given.
	std::vector<std::vector<std::string>> drops = {};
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
	const model_files::TestModel model = name == "cube" ? model_files::cube()
		: name == "square"                             ? model_files::textured_square()
													   : model_files::figure();
	return model_files::write_model(model, model_files::Format::obj, folder);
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
	{"EDrawsTheEdges", keysThenStartingPose({XK_e}), 4, false, {"figure"}, "figure", "+Y", "160x160", true},
	{"ETwiceTakesThemAway", keysThenStartingPose({XK_e, XK_e}), 4},
	{"ADroppedFileIsShown", keysThenStartingPose({}), 4, false, {"cube"}, "figure", "+Y", "160x160", false,
		{{"figure"}}},
	// The first of the files dropped at once is shown, and the next is the
	// next; the texture is read from the dropped file's own folder.
	{"FilesDroppedAtOnceJoinInTheirOrder", stepsThroughFiles({XK_Next, XK_F7}, "square"), 7, false, {"figure"},
		"square", "+Y", "160x160", false, {{"cube", "square"}}},
	// Down from the file dropped goes round to the files given: it joined
	// them at the end.
	{"DroppedFilesJoinAtTheEnd", stepsThroughFiles({XK_Next, XK_Next}, "figure"), 4, false, {"cube", "figure"},
		"figure", "+Y", "160x160", false, {{"square"}}},
	{"ABrokenDropLeavesTheModel", keysThenStartingPose({}), 4, false, {"figure"}, "figure", "+Y", "160x160", false,
		{{"empty"}}},
};

// Drags the files from another program and drops them on the window, drop
// by drop, each after the model before it was read.
void dropOnTheWindow(x_session::XSession& x, const std::vector<std::vector<std::string>>& drops)
{
	xdnd::DragSource source(x.name());
	ASSERT_TRUE(source.open());
	for (const std::vector<std::string>& files : drops) {
		std::vector<std::string> uris;
		for (const std::string& file : files)
			uris.push_back(xdnd::file_uri(file));
		const xdnd::Outcome outcome =
			source.drop(kContent.x + kContent.width / 2, kContent.y + kContent.height / 2, uris, " - velmor-view");
		EXPECT_TRUE(outcome.targetFound && outcome.accepted && outcome.handedOver && outcome.finished)
			<< "the window did not take the drop";
		settled(x);
	}
}

class ViewerSessions : public testing::TestWithParam<Session> {};

TEST_P(ViewerSessions, EndWithTheFrameTheyAskedFor)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	const std::string folder = viewer_test::fresh_folder(std::string("session-") + GetParam().name);
	const std::string dropFolder = viewer_test::fresh_folder(std::string("dropped-") + GetParam().name);
	std::vector<std::string> broken;  // the empty files written, in order
	const auto written = [&](const std::string& name, const std::string& in) {
		const std::string path = writtenFile(name, in);
		if (name == "empty")
			broken.push_back(path);
		return path;
	};
	std::vector<std::string> files;
	for (const std::string& name : GetParam().files)
		files.push_back(written(name, folder));
	std::vector<std::vector<std::string>> drops;
	for (const std::vector<std::string>& drop : GetParam().drops) {
		drops.emplace_back();
		for (const std::string& name : drop)
			drops.back().push_back(written(name, dropFolder));
	}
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
	dropOnTheWindow(x, drops);
	GetParam().hands(x);
	viewer.join();
	unsetenv("DISPLAY");
	ASSERT_TRUE(drawing) << "the viewer's window does not draw";
	EXPECT_TRUE(titled) << "the window's title does not name the file";
	ASSERT_EQ(inWindow.exitStatus, 0);

	std::vector<std::string> headless = {"--headless", "--size", GetParam().size, "--frames", "180", "--mode",
		std::to_string(GetParam().mode), "--up", GetParam().up, "--screenshot", folder + "/memory.png", model};
	if (GetParam().edges)
		headless.insert(headless.begin(), "--edges");
	ASSERT_EQ(viewer_test::run_viewer(headless, folder).exitStatus, 0);
	const std::string window = viewer_test::contents(folder + "/window.png");
	EXPECT_FALSE(window.empty());
	EXPECT_TRUE(window == viewer_test::contents(folder + "/memory.png"))
		<< "the window's last frame is not mode " << GetParam().mode << "'s in the starting pose: " << folder;
	const bool said = std::find(inWindow.errorLines.begin(), inWindow.errorLines.end(),
		"velmor-view: frame written to velmor-view-0002.png") != inWindow.errorLines.end();
	EXPECT_EQ(said, GetParam().takesAPicture);
	std::vector<std::string> toldOfBrokenFiles, brokenFilesToTell;
	std::copy_if(inWindow.errorLines.begin(), inWindow.errorLines.end(), std::back_inserter(toldOfBrokenFiles),
		[](const std::string& line) { return line.ends_with(": the file is empty"); });
	for (const std::string& path : broken)
		brokenFilesToTell.push_back("velmor-view: " + path + ": the file is empty");
	EXPECT_EQ(toldOfBrokenFiles, brokenFilesToTell);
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

	// The viewer on the model, or on another file, with more arguments,
	// while hands play.
	static viewer_test::Run runWhile(x_session::XSession& x, const std::vector<std::string>& more,
		const std::function<void()>& hands, const std::string& file = model)
	{
		setenv("DISPLAY", x.name().c_str(), 1);
		for (const char* variable : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELMOR_SCREEN"})
			unsetenv(variable);
		viewer_test::Run run;
		std::thread viewer([&] {
			std::vector<std::string> arguments = {"--size", "160x160", "--frames", "1000000", "--background", "336699"};
			arguments.insert(arguments.end(), more.begin(), more.end());
			arguments.push_back(file);
			run = viewer_test::run_viewer(arguments, folder);
		});
		hands();
		viewer.join();
		unsetenv("DISPLAY");
		return run;
	}

	// A model file that is a pipe no one writes: its read never ends.
	static std::string endlessFile(const std::string& name)
	{
		const std::string pipe = folder + "/" + name;
		EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
		return pipe;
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
	const std::string endless = endlessFile("given-up.ply");
	bool loadingTitled = false;
	const viewer_test::Run run = runWhile(x, {"--import-seconds", "2"},
		[&] { loadingTitled = x.waitForWindowTitled("loading given-up.ply - velmor-view"); }, endless);
	EXPECT_TRUE(loadingTitled) << "no window titled as loading the file";
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_TRUE(said(run, [&](const std::string& line) {
		return line == "velmor-view: " + endless + ": reading it did not end within 2 s; given up";
	})) << "the reason is not said";
}

// A window closed while its first file loads ends the read at once, rather
// than when the reading's time is up.
TEST_F(ViewerLoading, ClosingTheWindowStopsTheRead)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	const std::string endless = endlessFile("closed.ply");
	bool loadingTitled = false, backgroundShown = false;
	const viewer_test::Run run = runWhile(x, {"--import-seconds", "30"}, [&] {
		loadingTitled = x.waitForWindowTitled("loading closed.ply - velmor-view");
		backgroundShown = loadingTitled && waitForBackground(x, true);
		x.click(kContent);
		x.press(XK_q);
	}, endless);
	EXPECT_TRUE(loadingTitled) << "no window titled as loading the file";
	EXPECT_TRUE(backgroundShown) << "the loading window does not show the background";
	EXPECT_FALSE(said(run, [&](const std::string& line) { return line.rfind("velmor-view: " + endless + ": ", 0) == 0; }))
		<< "the read went on after the window closed";
}

} // namespace

// The viewer on a real X server with a window manager, driven through the
// server's own input (XTest) and its drag-and-drop protocol: the function
// keys choose the render mode, as the demo's do, and the viewer's own keys
// stop the turn, reset the view, take the next up axis or file, draw the
// edges, write the frame, show the keys and close the window; files dragged
// from another program and dropped on the window join the files given. The
// window's last frame after the keys is the frame drawn without a window in
// the mode and pose they chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// What the window shows after a pause of several frames (one is drawn
// every 20 ms or so).
std::vector<uint32_t> settled(x_session::XSession& x)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	return x.pixels(kContent);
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

std::function<void(x_session::XSession&)> stepsThroughFiles(std::vector<KeySym> keys)
{
	return [keys](x_session::XSession& x) {
		for (KeySym key : keys) {
			x.press(key);
			settled(x);
		}
		startingPoseAndClose(x, XK_q);
	};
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
	{"PageDownToTheNextFile", stepsThroughFiles({XK_Next}), 4, false, {"cube", "figure"}, "figure"},
	// Up from the first is the last; a file that cannot be read leaves the
	// one shown.
	{"PageUpAroundAndPastABrokenFile", stepsThroughFiles({XK_Prior, XK_Prior}), 4, false, {"cube", "empty", "figure"},
		"figure"},
	{"EDrawsTheEdges", keysThenStartingPose({XK_e}), 4, false, {"figure"}, "figure", "+Y", true},
	{"ETwiceTakesThemAway", keysThenStartingPose({XK_e, XK_e}), 4},
	{"ADroppedFileIsShown", keysThenStartingPose({}), 4, false, {"cube"}, "figure", "+Y", false, {{"figure"}}},
	// The first of the files dropped at once is shown, and the next is the
	// next; the texture is read from the dropped file's own folder.
	{"FilesDroppedAtOnceJoinInTheirOrder", stepsThroughFiles({XK_Next, XK_F7}), 7, false, {"figure"}, "square", "+Y",
		false, {{"cube", "square"}}},
	// Down from the file dropped goes round to the files given: it joined
	// them at the end.
	{"DroppedFilesJoinAtTheEnd", stepsThroughFiles({XK_Next, XK_Next}), 4, false, {"cube", "figure"}, "figure", "+Y",
		false, {{"square"}}},
	{"ABrokenDropLeavesTheModel", keysThenStartingPose({}), 4, false, {"figure"}, "figure", "+Y", false, {{"empty"}}},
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

	std::vector<std::string> headless = {"--headless", "--size", "160x160", "--frames", "180", "--mode",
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

} // namespace

// Files dropped on a window of this process, on a real X server with a
// window manager, by a drag source of the tests' own through the server's
// drag-and-drop protocol: what the focus view (or, without one, the
// window) hears of each drop, and on which thread.
#include <AppDefs.h>
#include <Message.h>
#include <ScreenSettings.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "x_session.h"
#include "xdnd_source.h"

namespace {

using Paths = std::vector<std::string>;

// The drops heard, each as its paths, who heard them ("view" or "window"),
// whether each came on the window's thread, and the window's end.
struct Drops {
	void add(const BMessage& message, const char* hearer, bool onTheWindowsThread)
	{
		Paths paths;
		const char* path = nullptr;
		for (int32 index = 0; message.FindString("path", index, &path) == B_OK; index++)
			paths.emplace_back(path);
		std::lock_guard guard(lock);
		heard.push_back(std::move(paths));
		hearers.emplace_back(hearer);
		allOnTheWindowsThread = allOnTheWindowsThread && onTheWindowsThread;
		changed.notify_all();
	}

	// Waits for count drops, and a second beyond that for any more.
	std::vector<Paths> take(size_t count)
	{
		std::unique_lock guard(lock);
		changed.wait_for(guard, std::chrono::seconds(10), [&] { return heard.size() >= count; });
		changed.wait_for(guard, std::chrono::seconds(1), [&] { return heard.size() > count; });
		return heard;
	}

	bool onTheWindowsThread()
	{
		std::lock_guard guard(lock);
		return allOnTheWindowsThread;
	}

	std::vector<std::string> whoHeard()
	{
		std::lock_guard guard(lock);
		return hearers;
	}

	void end()
	{
		std::lock_guard guard(lock);
		windowGone = true;
		changed.notify_all();
	}

	bool awaitTheEnd()
	{
		std::unique_lock guard(lock);
		return changed.wait_for(guard, std::chrono::seconds(10), [&] { return windowGone; });
	}

	std::mutex lock;
	std::condition_variable changed;
	std::vector<Paths> heard;
	std::vector<std::string> hearers;
	bool allOnTheWindowsThread = true;
	bool windowGone = false;
};

constexpr x_session::Area kContent = {96, 96, 160, 160};

class DropWindow : public BWindow {
public:
	DropWindow(Drops& drops, const char* title)
		: BWindow(BRect(0, 0, float(kContent.width - 1), float(kContent.height - 1)), title, B_TITLED_WINDOW,
			  B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
		  drops(drops)
	{
	}

	~DropWindow() override { drops.end(); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_FILES_DROPPED)
			drops.add(*message, "window", IsLooperThread());
		else
			BWindow::MessageReceived(message);
	}

	bool onItsThread() const { return IsLooperThread(); }

private:
	Drops& drops;
};

class DropView : public BView {
public:
	DropView(BRect frame, Drops& drops) : BView(frame, "drops", B_FOLLOW_NONE, B_WILL_DRAW), drops(drops) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_FILES_DROPPED)
			drops.add(*message, "view", static_cast<const DropWindow*>(Window())->onItsThread());
		else
			BView::MessageReceived(message);
	}

private:
	Drops& drops;
};

struct DropCase {
	const char* name;
	std::vector<std::vector<std::string>> drags;  // the URIs of each drag, one drag after the other
	std::vector<Paths> heard;                     // the paths of each drop heard
	bool viewFocused = true;                      // else the window has no focus view, and hears the drops
};

void PrintTo(const DropCase& c, std::ostream* os)
{
	*os << c.name;
}

const DropCase kDropCases[] = {
	{"OneFile", {{"file:///tmp/model.obj"}}, {{"/tmp/model.obj"}}},
	{"SeveralFilesAreOneDropInTheirOrder",
		{{"file:///tmp/b.obj", "file:///tmp/a.obj", xdnd::file_uri("/tmp/with space/c%.ply")}},
		{{"/tmp/b.obj", "/tmp/a.obj", "/tmp/with space/c%.ply"}}},
	// The second drag shows that the first sent nothing.
	{"NoLocalFileIsNoDrop", {{"http://example.com/model.obj"}, {"file:///tmp/next.stl"}}, {{"/tmp/next.stl"}}},
	{"TheLocalFilesOfAMixedDrop", {{"http://example.com/a.obj", "file:///tmp/b.obj"}}, {{"/tmp/b.obj"}}},
	{"DropsOneAfterAnother", {{"file:///tmp/1.obj"}, {"file:///tmp/2.obj", "file:///tmp/3.obj"}},
		{{"/tmp/1.obj"}, {"/tmp/2.obj", "/tmp/3.obj"}}},
	{"WithoutAFocusViewToTheWindow", {{"file:///tmp/model.obj"}}, {{"/tmp/model.obj"}}, false},
};

class DroppedFiles : public testing::TestWithParam<DropCase> {
protected:
	// The screen is this process's, opened once, on the server.
	static void SetUpTestSuite()
	{
		const x_session::XSession x;
		if (!x.open())
			return;
		setenv("DISPLAY", x.name().c_str(), 1);
		for (const char* variable : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELMOR_SCREEN"})
			unsetenv(variable);
		set_screen_choice(screen_choice::sdl);
	}
};

TEST_P(DroppedFiles, ReachTheFocusViewOrTheWindowOnTheWindowsThread)
{
	x_session::XSession x;
	if (!x.open())
		GTEST_SKIP() << x.absence();
	ASSERT_FALSE(screen_is_headless()) << screen_failure();

	Drops drops;
	auto* window = new DropWindow(drops, GetParam().name);
	window->MoveTo(float(kContent.x), float(kContent.y));
	auto* view = new DropView(window->Bounds(), drops);
	window->AddChild(view);
	window->Show();
	window->Lock();
	view->MakeFocus(GetParam().viewFocused);
	window->Unlock();

	xdnd::DragSource source(x.name());
	ASSERT_TRUE(source.open());
	for (const std::vector<std::string>& uris : GetParam().drags) {
		const xdnd::Outcome outcome = source.drop(kContent.x + kContent.width / 2, kContent.y + kContent.height / 2, uris,
			GetParam().name);
		EXPECT_TRUE(outcome.targetFound) << "no window under the point takes drops";
		EXPECT_TRUE(outcome.accepted) << "the window refused the drag";
		EXPECT_TRUE(outcome.handedOver) << "the window never asked for the list";
		EXPECT_TRUE(outcome.finished) << "the window never finished the drop";
	}
	EXPECT_EQ(drops.take(GetParam().heard.size()), GetParam().heard);
	EXPECT_EQ(drops.whoHeard(),
		std::vector<std::string>(GetParam().heard.size(), GetParam().viewFocused ? "view" : "window"));
	EXPECT_TRUE(drops.onTheWindowsThread());
	window->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(drops.awaitTheEnd());
}

INSTANTIATE_TEST_SUITE_P(Desktop, DroppedFiles, testing::ValuesIn(kDropCases),
	[](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace

// Starting, closing, the frame-rate line and the About box. The demo runs in
// this process, so the test sees its window while it runs and knows to the
// microsecond when it was closed and when it ended.
#include "demo_harness.h"
#include "Options.h"

namespace demo_test {
namespace {

enum class Rate { any, positive, zero };

struct Closing {
	const char* name;
	void (*before)();          // before the demo starts
	void (*then)(DemoRun&);    // once its window is on the screen
	Rate rate;
};

void drawSome(DemoRun& run)
{
	ASSERT_GT(run.newFrameIn(5).number, 0);
}

const Closing kClosings[] = {
	{"AfterDrawing", [] {}, drawSome, Rate::positive},
	// Perhaps while the render thread is still building the scene.
	{"AsSoonAsItAppears", [] {}, [](DemoRun&) {}, Rate::any},
	// Direct access stopped: the stop holds the token, and no start follows.
	{"WhileMinimised", [] {},
		[](DemoRun& run) {
			drawSome(run);
			ASSERT_EQ(HeadlessScreen::SetMinimized(true, kTitle), B_OK);
		},
		Rate::positive},
	{"WhileWindowModeIsWithdrawn", [] {},
		[](DemoRun& run) {
			drawSome(run);
			ASSERT_EQ(HeadlessScreen::SetWindowModeSupported(false), B_OK);
		},
		Rate::positive},
	// Never fully visible, so never drawn, while the render loop turns.
	{"BeforeTheFirstFrame",
		[] { ASSERT_GT(HeadlessScreen::Cover(BRect(0, 0, HeadlessScreen::kWidth - 1, HeadlessScreen::kHeight - 1)), 0); },
		[](DemoRun& run) { run.expectUnchanged(); }, Rate::zero},
};

void PrintTo(const Closing& c, std::ostream* os)
{
	*os << c.name;
}

class DemoClosing : public DemoRun, public testing::WithParamInterface<Closing> {};

TEST_P(DemoClosing, PrintsTheRateAndEndsWithinASecond)
{
	GetParam().before();
	start();
	GetParam().then(*this);
	close();
	ASSERT_TRUE(runEnded()) << "the demo does not end";
	EXPECT_LE(endedAt() - closedAt(), 1000000);
	const std::vector<std::string> lines = lines_of(output());
	ASSERT_EQ(lines.size(), 1u);
	const double rate = rate_of(lines[0]);
	ASSERT_GE(rate, 0) << "not a frame-rate line: " << lines[0];
	if (GetParam().rate == Rate::positive) {
		EXPECT_GT(rate, 0);
	} else if (GetParam().rate == Rate::zero) {
		EXPECT_EQ(lines[0], "0.000000 frames/sec");
	}
}

INSTANTIATE_TEST_SUITE_P(Closing, DemoClosing, testing::ValuesIn(kClosings),
	[](const testing::TestParamInfo<Closing>& info) { return std::string(info.param.name); });

TEST_F(DemoRun, APausedRunReportsItsDrawnFramesOverTheWholeTime)
{
	start();
	const Frame first = newFrameIn(5);
	ASSERT_GT(first.number, 0);
	ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK);
	// The frame in progress as Scroll Lock came on is the last one drawn.
	const Frame last = frameShownIn(5);
	ASSERT_GT(last.number, 0);
	expectUnchanged();
	close();
	ASSERT_TRUE(runEnded());
	const std::vector<std::string> lines = lines_of(output());
	ASSERT_EQ(lines.size(), 1u);
	const double rate = rate_of(lines[0]);
	ASSERT_GT(rate, 0) << lines[0];
	// The time counted runs from the end of the scene's set-up, before the
	// first frame, to the end of the render loop, after the close.
	const double shortest = double(closedAt() - first.capture.readUntil) / 1e6;
	const double longest = double(endedAt() - startedAt()) / 1e6;
	EXPECT_LE(rate * shortest, last.number + 1e-3);
	EXPECT_GE(rate * longest, last.number - 1e-3);
}

TEST_F(DemoRun, AScreenshotOfARunThatDrewNothingFailsTheRun)
{
	const std::string path = testing::TempDir() + "velmor-nothing-drawn.png";
	DemoOptions options;
	options.screenshot = path;
	set_demo_options(options);
	ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK);
	start();
	expectUnchanged();
	close();
	ASSERT_TRUE(runEnded());
	EXPECT_EQ(lines_of(output()), std::vector<std::string>{"0.000000 frames/sec"});
	EXPECT_EQ(demo_exit_status(), 1);
	EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " was written";
}

TEST_F(DemoRun, AboutShowsTheCreditsAndTheDemoDrawsOn)
{
	start();
	ASSERT_EQ(HeadlessScreen::RequestAbout(), B_OK);
	ASSERT_EQ(HeadlessScreen::WaitUntilIdle(kPatience), B_OK);
	EXPECT_EQ(HeadlessScreen::TakeAlerts(),
		std::vector<std::string>{"Velmor port by the Velmor developers\n<velmor@example.org>\n"});
	EXPECT_GT(newFrameIn(5).number, 0);
}

} // namespace
} // namespace demo_test

// What the user, other windows and the screen do to the demo's window while
// it draws: the demo runs in this process, which reads the screen.
#include "demo_harness.h"

namespace demo_test {
namespace {

constexpr BPoint kHome(128, 64);

// Something that keeps the window from being drawn, and its end.
struct Interruption {
	const char* name;
	void (*begin)(int32& cover);
	void (*end)(int32 cover);
};

const Interruption kInterruptions[] = {
	{"ScrollLock", [](int32&) { ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK); },
		[](int32) { ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK); }},
	{"CoveredCorner",
		[](int32& cover) {
			cover = HeadlessScreen::Cover(BRect(300, 0, 639, 100));
			ASSERT_GT(cover, 0);
		},
		[](int32 cover) { ASSERT_EQ(HeadlessScreen::Uncover(cover), B_OK); }},
	{"CoveredMiddle",
		[](int32& cover) {
			cover = HeadlessScreen::Cover(BRect(200, 150, 250, 180));
			ASSERT_GT(cover, 0);
		},
		[](int32 cover) { ASSERT_EQ(HeadlessScreen::Uncover(cover), B_OK); }},
	{"PartlyOffTheScreen", [](int32&) { ASSERT_EQ(HeadlessScreen::MoveWindow(BPoint(540, -50), kTitle), B_OK); },
		[](int32) { ASSERT_EQ(HeadlessScreen::MoveWindow(kHome, kTitle), B_OK); }},
	{"SixteenBitScreen", [](int32&) { ASSERT_EQ(HeadlessScreen::SetColorSpace(B_RGB16), B_OK); },
		[](int32) { ASSERT_EQ(HeadlessScreen::SetColorSpace(B_RGB32), B_OK); }},
	{"Minimised", [](int32&) { ASSERT_EQ(HeadlessScreen::SetMinimized(true, kTitle), B_OK); },
		[](int32) { ASSERT_EQ(HeadlessScreen::SetMinimized(false, kTitle), B_OK); }},
};

void PrintTo(const Interruption& c, std::ostream* os)
{
	*os << c.name;
}

class DemoInterrupted : public DemoRun, public testing::WithParamInterface<Interruption> {};

TEST_P(DemoInterrupted, DrawsNothingAndStandsStillUntilItEnds)
{
	start();
	const Frame before = newFrameIn(5);
	ASSERT_GT(before.number, 0);
	const bigtime_t beganAt = system_time();
	int32 cover = 0;
	GetParam().begin(cover);
	// Every read of the screen stops and restarts the window, which tells
	// the demo anew what it may draw: first a while without one.
	snooze(kSeveralFramePeriods);
	expectUnchanged();
	const bigtime_t endedAt = system_time();
	GetParam().end(cover);
	const Frame after = newFrameIn(5);
	ASSERT_GT(after.number, 0);
	// Frames are begun at most one each frame period: up to the interruption
	// (one may be finished after it began), and again once it is over; none
	// in between, and the scene did not turn meanwhile.
	const int32 untilBegun = int32((beganAt - before.capture.readFrom) / kFramePeriod) + 1;
	const int32 sinceEnded = int32((after.capture.readUntil - endedAt) / kFramePeriod) + 1;
	EXPECT_LE(after.number, before.number + untilBegun + sinceEnded);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, DemoInterrupted, testing::ValuesIn(kInterruptions),
	[](const testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

TEST_F(DemoRun, AMovedWindowIsDrawnAtItsNewPlaceOnly)
{
	start();
	ASSERT_GT(newFrameIn(5).number, 0);
	ASSERT_EQ(HeadlessScreen::MoveWindow(BPoint(400, 270), kTitle), B_OK);
	BRect frame;
	ASSERT_EQ(HeadlessScreen::GetWindowFrame(&frame, kTitle), B_OK);
	EXPECT_EQ(frame, BRect(400, 270, 599, 469));
	// No read of the screen, which would tell the demo its place anew, until
	// it has had time to draw there.
	snooze(kSeveralFramePeriods);
	ASSERT_GT(identify(capture(), 5).number, 0);
	std::vector<uint32> screen;
	ASSERT_EQ(HeadlessScreen::ReadScreen(&screen), B_OK);
	const Picture home = crop(screen, int32(kHome.x), int32(kHome.y));
	EXPECT_GT(newFrameIn(5).number, 0);
	ASSERT_EQ(HeadlessScreen::ReadScreen(&screen), B_OK);
	EXPECT_TRUE(crop(screen, int32(kHome.x), int32(kHome.y)) == home) << "the old place is drawn still";
}

TEST_F(DemoRun, WithoutWindowModeItGoesFullScreenAndDrawsAtTheTopLeft)
{
	ASSERT_EQ(HeadlessScreen::SetWindowModeSupported(false), B_OK);
	start();
	BRect frame;
	ASSERT_EQ(HeadlessScreen::GetWindowFrame(&frame, kTitle), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, HeadlessScreen::kWidth - 1, HeadlessScreen::kHeight - 1));
	EXPECT_GT(newFrameIn(5).number, 0);
}

} // namespace
} // namespace demo_test

/*
 * Drives real window and view objects through a headless screen: a test injects clicks, keys,
 * moves, resizes or close requests by screen point or window title, and the window's own thread
 * handles them. The recording classes note what arrives, and on which thread, under a mutex. A
 * test that checks recorded input therefore shows its window, injects, waits until the screen is
 * idle, and then locks the recorder to compare. Closing goes through a semaphore which the
 * window's destructor releases, so the test knows when the window must no longer be touched.
 */
#include <Alert.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <ScreenSettings.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// In microseconds, so five seconds: the bound after which a wait fails rather than hanging the
// test run.
constexpr bigtime_t kPatience = 5000000;

// One KeyDown call. The code stays -1 and codeFound false when the current message has no "key"
// field, so a missing code can't pass for a real one.
struct Key {
	std::string bytes;
	int32 numBytes;
	int32 code;
	bool codeFound;
};

// A view that notes the keys, clicks and other mouse messages it gets, and
// the threads they come on.
class RecordingView : public BView {
public:
	explicit RecordingView(BRect frame, uint32 resizingMode = B_FOLLOW_NONE)
		: BView(frame, "recording", resizingMode, B_WILL_DRAW)
	{
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		int32 code = -1;
		// The hook is handed just the bytes; the key code has to come from the message the window
		// is handling at this moment.
		const BMessage* message = Window()->CurrentMessage();
		const bool found = message != nullptr && message->FindInt32("key", &code) == B_OK;
		std::lock_guard guard(lock);
		keys.push_back({bytes, numBytes, code, found});
		threads.push_back(std::this_thread::get_id());
	}

	void MouseDown(BPoint where) override
	{
		std::lock_guard guard(lock);
		clicks.push_back(where);
		threads.push_back(std::this_thread::get_id());
		// The mutex is still held here and is not recursive, so nothing that MakeFocus() calls on
		// this view may take it again.
		if (focusOnClick)
			MakeFocus(true);
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		std::lock_guard guard(lock);
		// The hook's arguments carry no buttons, so they are read from the current message; -1
		// marks a message without that field.
		int32 buttons = -1;
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
		moves.push_back({where, buttons});
	}

	void MouseUp(BPoint where) override
	{
		std::lock_guard guard(lock);
		releases.push_back(where);
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard guard(lock);
		float steps = 0;
		if (message->what == B_MOUSE_WHEEL_CHANGED && message->FindFloat("be:wheel_delta_y", &steps) == B_OK)
			wheel.push_back(steps);
	}

	struct Move {
		BPoint where;
		int32 buttons;
		// Lets a test compare a whole vector of moves, order and count included, in one EXPECT_EQ.
		bool operator==(const Move&) const = default;
	};

	// Guards the vectors below, which the window thread fills while the test thread reads them.
	std::mutex lock;
	std::vector<Key> keys;
	std::vector<BPoint> clicks;
	std::vector<Move> moves;
	std::vector<BPoint> releases;
	std::vector<float> wheel;
	std::vector<std::thread::id> threads;
	bool focusOnClick = true;
};

// A window whose close answer a test sets, that notes its resizes and the
// thread they come on, and tells when it is gone.
class TestWindow : public BWindow {
public:
	// By default the window can't be resized; a test that resizes passes its own flags. The
	// semaphore starts at 0, so waiting on it blocks until the destructor runs.
	explicit TestWindow(const char* title, BRect frame = BRect(0, 0, 199, 199),
		uint32 flags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
		: BWindow(frame, title, B_TITLED_WINDOW, flags), gone(create_sem(0, "gone"))
	{
	}

	void FrameResized(float newWidth, float newHeight) override
	{
		std::lock_guard guard(lock);
		resizes.emplace_back(newWidth, newHeight);
		resizedOn = std::this_thread::get_id();
	}

	// The record is written before the semaphore is released, because the waiting test may go on
	// at once and delete the semaphore. Nothing after the release may use it. The BWindow part is
	// still torn down after this body.
	~TestWindow() override
	{
		std::lock_guard guard(destroyedOn->lock);
		destroyedOn->thread = std::this_thread::get_id();
		release_sem(gone);
	}

	// Runs for a close request; false keeps the window. The thread id is written without a lock,
	// so a test has to call idle() before it reads it.
	bool QuitRequested() override
	{
		askedOn = std::this_thread::get_id();
		return agreeToQuit.load();
	}

	// Held through a shared_ptr so that it can outlive the window: a test copies the pointer
	// before closing and reads the thread afterwards.
	struct Destruction {
		std::mutex lock;
		std::thread::id thread;
	};

	// Atomic because the test thread sets it while the window thread may be reading it.
	std::atomic<bool> agreeToQuit{true};
	std::thread::id askedOn;
	std::mutex lock;
	std::vector<BPoint> resizes;
	std::thread::id resizedOn;
	sem_id gone;
	std::shared_ptr<Destruction> destroyedOn = std::make_shared<Destruction>();
};

// A window of two recording views side by side, not shown yet.
struct TwoViews {
	// Frames include both edges, so the views are 100 pixels wide each and meet without a gap:
	// window x 99 is the left view's last column, and x 100 is column 0 of the right one.
	explicit TwoViews(const char* title)
		: window(new TestWindow(title)), left(new RecordingView(BRect(0, 0, 99, 199))),
		  right(new RecordingView(BRect(100, 0, 199, 199)))
	{
		window->AddChild(left);
		window->AddChild(right);
	}

	// Plain pointers with no destructor behind them, so a test can unpack a temporary TwoViews and
	// go on using the objects.
	TestWindow* window;
	RecordingView* left;
	RecordingView* right;
};

class WindowTest : public testing::Test {
protected:
	// The screen has to be chosen before the first window is made, hence once for the suite and
	// ahead of its tests.
	static void SetUpTestSuite()
	{
		set_screen_choice(screen_choice::headless);
		ASSERT_TRUE(screen_is_headless());
	}

	// The test framework calls this even when an ASSERT ended the test early, so the reset is not
	// skipped by a failure.
	void TearDown() override { HeadlessScreen::Reset(); }

	// Closes the window as its close button does and waits until it is gone.
	static void close(TestWindow* window, const char* title)
	{
		// Copied first, since the window may be deleted as soon as the request is made. The window
		// must agree to quit, or the wait below runs into its timeout.
		const sem_id gone = window->gone;
		ASSERT_EQ(HeadlessScreen::RequestClose(title), B_OK);
		ASSERT_EQ(acquire_sem_etc(gone, 1, B_RELATIVE_TIMEOUT, kPatience), B_OK);
		delete_sem(gone);
	}

	// A failed ASSERT in a helper like this leaves the helper, not the test that called it.
	static void idle() { ASSERT_EQ(HeadlessScreen::WaitUntilIdle(kPatience), B_OK); }
};

TEST_F(WindowTest, KeysGoToTheFocusViewOnlyAfterItTookTheFocus)
{
	auto* window = new TestWindow("keys");
	window->MoveTo(100, 50);
	auto* view = new RecordingView(window->Bounds());
	window->AddChild(view);
	window->Show();

	// With no focus view yet the press still succeeds, but no view may record it.
	ASSERT_EQ(HeadlessScreen::PressFunctionKey(B_F3_KEY), B_OK);
	idle();
	{
		std::lock_guard guard(view->lock);
		EXPECT_TRUE(view->keys.empty());
	}

	// The click gives the view the focus through its MouseDown, so it has to precede the keys.
	// With the window at (100, 50), the screen point (110, 70) arrives as (10, 20).
	ASSERT_EQ(HeadlessScreen::Click(BPoint(110, 70)), B_OK);
	ASSERT_EQ(HeadlessScreen::PressFunctionKey(B_F3_KEY), B_OK);
	ASSERT_EQ(HeadlessScreen::PressKey(0x3c, "a"), B_OK);
	// One character in two UTF-8 bytes: numBytes counts bytes, not characters.
	ASSERT_EQ(HeadlessScreen::PressKey(0, "\xc3\xa9"), B_OK);
	idle();
	{
		std::lock_guard guard(view->lock);
		ASSERT_EQ(view->keys.size(), 3u);
		// The byte just says that a function key was pressed; which one it was shows in the key
		// code.
		EXPECT_EQ(view->keys[0].bytes, std::string(1, B_FUNCTION_KEY));
		EXPECT_EQ(view->keys[0].numBytes, 1);
		EXPECT_TRUE(view->keys[0].codeFound);
		EXPECT_EQ(view->keys[0].code, B_F3_KEY);
		EXPECT_EQ(view->keys[1].bytes, "a");
		EXPECT_EQ(view->keys[1].code, 0x3c);
		EXPECT_EQ(view->keys[2].bytes, "\xc3\xa9");
		EXPECT_EQ(view->keys[2].numBytes, 2);
		ASSERT_EQ(view->clicks.size(), 1u);
		EXPECT_EQ(view->clicks[0], BPoint(10, 20));
		for (const std::thread::id thread : view->threads)
			EXPECT_NE(thread, std::this_thread::get_id());
	}
	EXPECT_TRUE(view->IsFocus());
	view->MakeFocus(false);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	close(window, "keys");
}

TEST_F(WindowTest, MovesAndReleasesGoToTheViewUnderThePointerAndTheWheelToTheFocus)
{
	const auto [window, left, right] = TwoViews("mouse");
	window->Show();
	ASSERT_EQ(HeadlessScreen::Click(BPoint(150, 5)), B_OK);  // the right view takes the focus
	// The window stays at the screen's origin, so x 160 becomes 60 in the right view, which starts
	// at 100, while points over the left view keep their values.
	ASSERT_EQ(HeadlessScreen::MoveMouse(B_MOUSE_MOVED, BPoint(160, 7), B_PRIMARY_MOUSE_BUTTON, 0), B_OK);
	ASSERT_EQ(HeadlessScreen::MoveMouse(B_MOUSE_MOVED, BPoint(20, 30), 0, 0), B_OK);
	ASSERT_EQ(HeadlessScreen::MoveMouse(B_MOUSE_UP, BPoint(30, 40), 0, 0), B_OK);
	// The point (0, 0) lies over the left view, yet the steps must reach the right one, which has
	// the focus.
	ASSERT_EQ(HeadlessScreen::MoveMouse(B_MOUSE_WHEEL_CHANGED, BPoint(0, 0), 0, -2), B_OK);
	idle();
	{
		// Holding both locks can't deadlock with the hooks, as a hook takes just its own view's
		// lock.
		std::lock_guard leftGuard(left->lock);
		std::lock_guard rightGuard(right->lock);
		EXPECT_EQ(right->moves, (std::vector<RecordingView::Move>{{BPoint(60, 7), B_PRIMARY_MOUSE_BUTTON}}));
		EXPECT_EQ(left->moves, (std::vector<RecordingView::Move>{{BPoint(20, 30), 0}}));
		EXPECT_EQ(left->releases, std::vector<BPoint>{BPoint(30, 40)});
		EXPECT_TRUE(right->releases.empty());
		EXPECT_EQ(right->wheel, std::vector<float>{-2});
		EXPECT_TRUE(left->wheel.empty());
	}
	close(window, "mouse");
}

TEST_F(WindowTest, ClicksGoToTheViewUnderThePointInItsOwnCoordinates)
{
	const auto [window, left, right] = TwoViews("views");
	window->MoveTo(10, 10);
	window->Show();
	// Two offsets come off: screen x 160 less the window's 10 is 150, less the view's 100 is 50.
	ASSERT_EQ(HeadlessScreen::Click(BPoint(10 + 150, 10 + 5)), B_OK);
	ASSERT_EQ(HeadlessScreen::Click(BPoint(10 + 3, 10 + 4)), B_OK);
	// The window covers 10 to 209 both ways, so no window lies under this point.
	EXPECT_EQ(HeadlessScreen::Click(BPoint(630, 470)), B_ENTRY_NOT_FOUND);
	idle();
	{
		std::lock_guard leftGuard(left->lock);
		std::lock_guard rightGuard(right->lock);
		EXPECT_EQ(right->clicks, std::vector<BPoint>{BPoint(50, 5)});
		EXPECT_EQ(left->clicks, std::vector<BPoint>{BPoint(3, 4)});
	}
	close(window, "views");
}

TEST_F(WindowTest, CoveredPointsAndHiddenWindowsTakeNoClicks)
{
	auto* window = new TestWindow("covered");
	auto* view = new RecordingView(window->Bounds());
	window->AddChild(view);
	window->Show();
	// The cover includes its edges, 0 to 49: (20, 20) is under it, (60, 20) is clear of it but
	// still in the window.
	const int32 cover = HeadlessScreen::Cover(BRect(0, 0, 49, 49));
	ASSERT_GT(cover, 0);
	EXPECT_EQ(HeadlessScreen::Click(BPoint(20, 20)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(HeadlessScreen::Click(BPoint(60, 20)), B_OK);
	window->Hide();
	EXPECT_TRUE(window->IsHidden());
	EXPECT_EQ(HeadlessScreen::Click(BPoint(60, 20)), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(HeadlessScreen::Uncover(cover), B_OK);
	// A cover's number is good for one Uncover().
	EXPECT_EQ(HeadlessScreen::Uncover(cover), B_ENTRY_NOT_FOUND);
	window->Show();
	close(window, "covered");
}

TEST_F(WindowTest, CloseRequestAsksOnTheWindowThreadAndDeletesThere)
{
	auto* window = new TestWindow("closing");
	window->agreeToQuit = false;
	window->Show();
	ASSERT_EQ(HeadlessScreen::RequestClose("closing"), B_OK);
	// The refused request must have been handled before the checks, or they would pass without the
	// window having been asked.
	idle();
	EXPECT_FALSE(window->IsHidden());
	EXPECT_NE(window->askedOn, std::this_thread::get_id());
	// A default id stands for no thread. Without this check, an id that was never set would also
	// pass as "not this thread".
	EXPECT_NE(window->askedOn, std::thread::id());
	window->agreeToQuit = true;
	const std::shared_ptr<TestWindow::Destruction> destroyedOn = window->destroyedOn;
	close(window, "closing");
	// The destructor holds this lock until its body ends, so taking it here waits for that too.
	std::lock_guard guard(destroyedOn->lock);
	EXPECT_NE(destroyedOn->thread, std::this_thread::get_id());
	EXPECT_NE(destroyedOn->thread, std::thread::id());
}

TEST_F(WindowTest, PlacesAndMovesTheContentArea)
{
	auto* window = new TestWindow("placed", BRect(0, 0, 199, 199));
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 199));
	window->MoveTo(128, 64);
	// Right and bottom are the last pixels inside: 128 + 199 = 327 and 64 + 199 = 263.
	EXPECT_EQ(window->Frame(), BRect(128, 64, 327, 263));
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 199));
	window->Show();
	window->Sync();
	BRect frame;
	ASSERT_EQ(HeadlessScreen::GetWindowFrame(&frame, "placed"), B_OK);
	EXPECT_EQ(frame, BRect(128, 64, 327, 263));
	// There is no wait before the next check: the new frame must be in place when the call
	// returns, even partly off the screen.
	ASSERT_EQ(HeadlessScreen::MoveWindow(BPoint(-20, 300), "placed"), B_OK);
	EXPECT_EQ(window->Frame(), BRect(-20, 300, 179, 499));
	close(window, "placed");
}

TEST_F(WindowTest, AlignmentRoundsTheLeftEdgeDown)
{
	// In byte mode the left edge times 4 must leave hOffset when divided by h, and rounding goes
	// down. For x 129 that is 516 bytes: offset 0 takes it back to 512, x 128, while offset 4
	// already fits. For x -3, -12 goes down to -16, x -4, not towards zero. Pixel mode counts
	// pixels: 27 becomes 23, which leaves 3 over 10. An h of 0 aligns nothing.
	struct Case {
		window_alignment mode;
		int32 h;
		int32 hOffset;
		float x;
		float expectedLeft;
	};
	// The screen has 4 bytes a pixel.
	const Case cases[] = {
		{B_BYTE_ALIGNMENT, 8, 0, 128, 128},
		{B_BYTE_ALIGNMENT, 8, 0, 129, 128},
		{B_BYTE_ALIGNMENT, 8, 4, 129, 129},
		{B_BYTE_ALIGNMENT, 32, 0, 13, 8},
		{B_BYTE_ALIGNMENT, 8, 0, -3, -4},
		{B_PIXEL_ALIGNMENT, 10, 3, 27, 23},
		{B_PIXEL_ALIGNMENT, 0, 0, 27, 27},
	};
	auto* window = new TestWindow("aligned", BRect(0, 0, 9, 9));
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.h << "/" << c.hOffset << " at " << c.x);
		ASSERT_EQ(window->SetWindowAlignment(c.mode, c.h, c.hOffset), B_OK);
		window->MoveTo(c.x, 7);
		EXPECT_EQ(window->Frame(), BRect(c.expectedLeft, 7, c.expectedLeft + 9, 16));
	}
	// An offset must be smaller than its modulus, so 8 with 8 fails here, as does 5 with 4 two
	// calls below; a negative modulus fails as well.
	EXPECT_EQ(window->SetWindowAlignment(B_BYTE_ALIGNMENT, 8, 8), B_BAD_VALUE);
	EXPECT_EQ(window->SetWindowAlignment(B_BYTE_ALIGNMENT, -1), B_BAD_VALUE);
	EXPECT_EQ(window->SetWindowAlignment(B_BYTE_ALIGNMENT, 8, 0, 0, 0, 4, 5), B_BAD_VALUE);
	window->Quit();
}

TEST_F(WindowTest, OutlandishCoordinatesAreKeptInRange)
{
	// Neither 1e30 nor NaN has an int32 value, and converting them is undefined in C++, so they
	// need limiting first. The checks ask for a range, apart from the NaN left edge, which must
	// become 0. A NaN width would fail too, as comparisons with NaN are false.
	auto* window = new TestWindow("far", BRect(0, 0, 1e30f, NAN));
	window->MoveTo(NAN, -1e30f);
	const BRect frame = window->Frame();
	EXPECT_EQ(frame.left, 0);
	EXPECT_GT(frame.top, -1e9f);
	EXPECT_GE(frame.Width(), 0);
	EXPECT_LT(frame.Width(), 1e6f);
	window->Quit();
}

TEST_F(WindowTest, ScrollLockShowsInModifiers)
{
	EXPECT_EQ(modifiers() & B_SCROLL_LOCK, 0u);
	ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK);
	EXPECT_EQ(modifiers() & B_SCROLL_LOCK, uint32(B_SCROLL_LOCK));
	// The second toggle also leaves the lock off, as the test found it.
	ASSERT_EQ(HeadlessScreen::ToggleScrollLock(), B_OK);
	EXPECT_EQ(modifiers() & B_SCROLL_LOCK, 0u);
}

TEST_F(WindowTest, AlertsAnswerAtOnceAndAreKept)
{
	auto* alert = new BAlert("", "First line\nsecond line\n", "Neat", nullptr, nullptr, B_WIDTH_AS_USUAL,
		B_INFO_ALERT);
	// Returns 0, the index of the sole button, with nobody pressing it.
	EXPECT_EQ(alert->Go(), 0);
	EXPECT_EQ(HeadlessScreen::TakeAlerts(), std::vector<std::string>{"First line\nsecond line\n"});
	// Taking the alerts empties the list, so a second call finds none.
	EXPECT_TRUE(HeadlessScreen::TakeAlerts().empty());
}

// "As long as it takes" is a timeout beyond any clock's range.
TEST_F(WindowTest, WaitsTakeTimeoutsOfAnySize)
{
	auto* window = new TestWindow("patient");
	window->Show();
	// Adding INT64_MAX to the current time would overflow, so a deadline can't be formed by plain
	// addition.
	EXPECT_EQ(HeadlessScreen::WaitForWindow("patient", INT64_MAX), B_OK);
	EXPECT_EQ(HeadlessScreen::WaitUntilIdle(INT64_MAX), B_OK);
	close(window, "patient");
}

TEST_F(WindowTest, AResizeGivesTheNewBoundsThenTheFollowingViewsAndTheHookOnTheWindowThread)
{
	auto* window = new TestWindow("resizable", BRect(0, 0, 199, 199), B_NOT_ZOOMABLE);
	auto* staying = new RecordingView(BRect(0, 0, 99, 199));
	auto* following = new RecordingView(BRect(100, 0, 199, 199), B_FOLLOW_ALL_SIDES);
	window->AddChild(staying);
	window->AddChild(following);
	window->Show();
	// The size is given in pixels, while Bounds() gives the last pixel: 300 by 150 ends at (299,
	// 149). The bounds are checked without waiting; the hook and the views' frames are checked
	// after idle().
	ASSERT_EQ(HeadlessScreen::ResizeWindow(300, 150, "resizable"), B_OK);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 299, 149));
	ASSERT_EQ(HeadlessScreen::ResizeWindow(320, 240, "resizable"), B_OK);
	idle();
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 319, 239));
	{
		std::lock_guard guard(window->lock);
		// Both resizes must reach the hook, in order and not merged into the last one.
		EXPECT_EQ(window->resizes, (std::vector<BPoint>{BPoint(299, 149), BPoint(319, 239)}));
		EXPECT_NE(window->resizedOn, std::this_thread::get_id());
		EXPECT_NE(window->resizedOn, std::thread::id());
	}
	EXPECT_EQ(staying->Frame(), BRect(0, 0, 99, 199));
	// Following all sides keeps the margins: the left edge stays at 100, the right one moves with
	// the window from 199 to 319 and the bottom from 199 to 239.
	EXPECT_EQ(following->Frame(), BRect(100, 0, 319, 239));
	// The part the window grew by takes clicks for the view that grew.
	ASSERT_EQ(HeadlessScreen::Click(BPoint(300, 230)), B_OK);
	idle();
	{
		std::lock_guard guard(following->lock);
		EXPECT_EQ(following->clicks, std::vector<BPoint>{BPoint(200, 230)});
	}
	close(window, "resizable");
}

TEST_F(WindowTest, ResizesOutsideTheRulesAreRefusedOrCut)
{
	auto* fixed = new TestWindow("fixed");
	auto* resizable = new TestWindow("free", BRect(0, 0, 199, 199), 0);
	fixed->Show();
	resizable->Show();
	EXPECT_EQ(HeadlessScreen::ResizeWindow(300, 300, "fixed"), B_NOT_ALLOWED);
	EXPECT_EQ(fixed->Bounds(), BRect(0, 0, 199, 199));
	EXPECT_EQ(HeadlessScreen::ResizeWindow(0, 300, "free"), B_BAD_VALUE);
	EXPECT_EQ(HeadlessScreen::ResizeWindow(300, -1, "free"), B_BAD_VALUE);
	EXPECT_EQ(HeadlessScreen::ResizeWindow(300, 300, "nobody"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(resizable->Bounds(), BRect(0, 0, 199, 199));
	// Too large a size is cut rather than refused: the width stops at 8192 pixels, so the right
	// edge is 8191, and a height of 1 gives bottom 0.
	ASSERT_EQ(HeadlessScreen::ResizeWindow(INT_MAX, 1, "free"), B_OK);
	EXPECT_EQ(resizable->Bounds(), BRect(0, 0, 8191, 0));
	close(fixed, "fixed");
	close(resizable, "free");
}

TEST_F(WindowTest, ANewTitleIsTheOneTheScreenKnows)
{
	auto* window = new TestWindow("before");
	window->Show();
	// The title is the key by which the screen finds a window, so the old one stops working at
	// once and close() needs the one now in force.
	window->SetTitle("after");
	BRect frame;
	EXPECT_EQ(HeadlessScreen::GetWindowFrame(&frame, "before"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(HeadlessScreen::GetWindowFrame(&frame, "after"), B_OK);
	window->SetTitle(nullptr);
	EXPECT_EQ(HeadlessScreen::GetWindowFrame(&frame, ""), B_OK);
	close(window, "");
}

TEST_F(WindowTest, DriverCallsOnMissingWindowsFail)
{
	EXPECT_EQ(HeadlessScreen::MoveWindow(BPoint(0, 0), "nobody"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(HeadlessScreen::SetMinimized(true, "nobody"), B_ENTRY_NOT_FOUND);
	BRect frame;
	EXPECT_EQ(HeadlessScreen::GetWindowFrame(&frame, "nobody"), B_ENTRY_NOT_FOUND);
	// Left and top lie beyond right and bottom, so this rectangle holds no pixel; with edges
	// included, (5, 5, 5, 5) would hold one.
	EXPECT_EQ(HeadlessScreen::Cover(BRect(5, 5, 4, 4)), B_BAD_VALUE);
	EXPECT_EQ(HeadlessScreen::SetColorSpace(B_CMAP8), B_BAD_VALUE);
	// A millisecond is enough here, since the wait is meant to run out.
	EXPECT_EQ(HeadlessScreen::WaitForWindow("nobody", 1000), B_TIMED_OUT);
}

} // namespace

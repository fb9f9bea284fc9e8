// The frame-buffer token on the kernel kit alone, with no window: the test's
// threads play the render thread, the notifications and the close.
#include "FrameBufferToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <thread>

namespace {

// Only a guard against a deadlock: no result depends on how long anything
// takes.
constexpr auto kHangGuard = std::chrono::seconds(10);

// A thread of the test's, awaited no longer than kHangGuard: a token that
// deadlocks ends the run with the thread's name instead of hanging it.
class Worker {
public:
	Worker(const char* name, std::function<void()> work)
		: name(name), thread([this, work = std::move(work)] {
			  work();
			  ended.set_value();
		  })
	{
	}

	~Worker() { finish(); }

	bool hasEnded() const { return endedFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

	void finish()
	{
		if (!thread.joinable())
			return;
		if (endedFuture.wait_for(kHangGuard) != std::future_status::ready) {
			std::fprintf(stderr, "%s did not end: the token deadlocks\n", name);
			std::abort();
		}
		thread.join();
	}

private:
	const char* name;
	std::promise<void> ended;
	std::future<void> endedFuture = ended.get_future();
	std::thread thread;
};

// Polls until what holds; false when it does not within kHangGuard.
bool eventually(const std::function<bool()>& what)
{
	const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
	while (!what()) {
		if (std::chrono::steady_clock::now() > giveUp)
			return false;
		snooze(1000);
	}
	return true;
}

// The tokens the semaphore holds, negative while threads wait for one;
// none once it is deleted.
std::optional<int32> tokens(const FrameBufferToken& token)
{
	int32 count = 0;
	if (get_sem_count(token.semaphore(), &count) != B_OK)
		return std::nullopt;
	return count;
}

bool someoneWaits(const FrameBufferToken& token)
{
	return tokens(token).value_or(0) < 0;
}

void noUpdate() {}

// A notification or the close, coming while a frame is drawn: what it must
// do once the frame has ended.
struct DuringAFrame {
	const char* name;
	void (*act)(FrameBufferToken& token, const std::function<void()>& updateBufferInfo);
	bool updatesBufferInfo;
	// None: the semaphore is gone.
	std::optional<int32> tokensAfter;
};

const DuringAFrame kDuringAFrame[] = {
	{"Stop", [](FrameBufferToken& token, const std::function<void()>&) { token.stop(); }, false, 0},
	{"Modify", [](FrameBufferToken& token, const std::function<void()>& update) { token.modify(update); }, true,
		1},
	{"Close", [](FrameBufferToken& token, const std::function<void()>&) { token.close(); }, false,
		std::nullopt},
};

void PrintTo(const DuringAFrame& c, std::ostream* os)
{
	*os << c.name;
}

class TokenDuringAFrame : public testing::TestWithParam<DuringAFrame> {};

// This thread draws the frame, and ends it only once the other side waits
// for the token, or has returned without waiting.
TEST_P(TokenDuringAFrame, WaitsUntilTheFrameHasEnded)
{
	FrameBufferToken token;
	token.start(noUpdate);
	ASSERT_TRUE(token.takeForFrame());
	std::atomic<bool> frameEnded{false};
	std::atomic<int> updates{0};
	std::atomic<int> updatesDuringTheFrame{0};
	std::atomic<bool> returnedDuringTheFrame{false};
	Worker other(GetParam().name, [&] {
		GetParam().act(token, [&] {
			updates++;
			updatesDuringTheFrame += !frameEnded;
		});
		returnedDuringTheFrame = !frameEnded;
	});
	ASSERT_TRUE(eventually([&] { return someoneWaits(token) || other.hasEnded(); }));
	frameEnded = true;
	token.giveBackAfterFrame();
	other.finish();

	EXPECT_FALSE(returnedDuringTheFrame);
	EXPECT_EQ(updatesDuringTheFrame, 0);
	EXPECT_EQ(updates, GetParam().updatesBufferInfo ? 1 : 0);
	EXPECT_EQ(tokens(token), GetParam().tokensAfter);
}

INSTANTIATE_TEST_SUITE_P(Notifications, TokenDuringAFrame, testing::ValuesIn(kDuringAFrame),
	[](const testing::TestParamInfo<DuringAFrame>& info) { return info.param.name; });

// Notifications before the close, with a render loop taking the token
// whenever it can.
struct BeforeClose {
	const char* name;
	void (*notify)(FrameBufferToken& token);
	// Stopped, no frame may be drawn until the loop ends.
	bool endsStopped;
};

const BeforeClose kBeforeClose[] = {
	{"NothingYet", [](FrameBufferToken&) {}, true},
	{"Stopped",
		[](FrameBufferToken& token) {
			token.start(noUpdate);
			token.stop();
		},
		true},
	{"Connected", [](FrameBufferToken& token) { token.start(noUpdate); }, false},
	{"ModifiedThenStopped",
		[](FrameBufferToken& token) {
			token.start(noUpdate);
			token.modify(noUpdate);
			token.stop();
		},
		true},
	{"RestartedAfterAStop",
		[](FrameBufferToken& token) {
			token.start(noUpdate);
			token.stop();
			token.start(noUpdate);
		},
		false},
};

void PrintTo(const BeforeClose& c, std::ostream* os)
{
	*os << c.name;
}

class TokenClosed : public testing::TestWithParam<BeforeClose> {};

// A close that waited for a start while stopped would never return: the
// hang guard catches it.
TEST_P(TokenClosed, ReturnsEndsTheRenderLoopAndKeepsLaterNotificationsOut)
{
	FrameBufferToken token;
	std::atomic<int> frames{0};
	Worker renderLoop("render loop", [&] {
		while (token.takeForFrame()) {
			frames++;
			token.giveBackAfterFrame();
		}
	});
	ASSERT_TRUE(eventually([&] { return someoneWaits(token); }));
	GetParam().notify(token);
	const int framesBeforeClose = frames;
	Worker("close", [&] { token.close(); }).finish();
	renderLoop.finish();
	if (GetParam().endsStopped) {
		EXPECT_EQ(frames, framesBeforeClose);
	}

	bool updated = false;
	token.start([&] { updated = true; });
	token.modify([&] { updated = true; });
	Worker("stop after the close", [&] { token.stop(); }).finish();
	EXPECT_FALSE(updated);
	EXPECT_FALSE(token.takeForFrame());
}

INSTANTIATE_TEST_SUITE_P(Notifications, TokenClosed, testing::ValuesIn(kBeforeClose),
	[](const testing::TestParamInfo<BeforeClose>& info) { return info.param.name; });

// What the notifications tell the frames of the buffer. Only the token's
// holder touches it, so it needs no atomics: ThreadSanitizer reports any
// access that the token fails to keep apart.
struct Buffer {
	bool present = false;
	int generation = 0;
};

constexpr int kNotifications = 4000;
constexpr int kNotificationsAfterTheClose = 50;

// Notifications as a direct window gets them, at random, until some have
// come after the close. A stop is followed by the buffer going away.
void notifyAtRandom(FrameBufferToken& token, Buffer& buffer, std::atomic<int>& count,
	const std::atomic<bool>& closed, std::atomic<int>& updatesAfterTheClose)
{
	std::mt19937 random(11);
	const auto update = [&] {
		updatesAfterTheClose += closed;
		buffer.present = true;
		buffer.generation++;
	};
	bool connected = false;
	int afterTheClose = 0;
	for (; count < kNotifications || afterTheClose < kNotificationsAfterTheClose; count++) {
		afterTheClose += closed;
		if (!connected) {
			token.start(update);
			connected = true;
		} else if (random() % 2 == 0) {
			token.modify(update);
		} else {
			token.stop();
			buffer.present = false;
			connected = false;
		}
	}
}

TEST(TokenRace, ManyNotificationsAndACloseWithARenderLoop)
{
	FrameBufferToken token;
	Buffer buffer;
	std::atomic<int> frames{0};
	std::atomic<int> framesWithoutABuffer{0};
	std::atomic<int> framesChangedUnderfoot{0};
	Worker renderLoop("render loop", [&] {
		while (token.takeForFrame()) {
			const Buffer atStart = buffer;
			std::this_thread::yield();
			framesWithoutABuffer += !atStart.present;
			framesChangedUnderfoot += buffer.generation != atStart.generation || buffer.present != atStart.present;
			frames++;
			token.giveBackAfterFrame();
		}
	});
	// Waiting at the first start, the render loop is handed at least one frame.
	ASSERT_TRUE(eventually([&] { return someoneWaits(token); }));

	std::atomic<int> notifications{0};
	std::atomic<bool> closed{false};
	std::atomic<int> updatesAfterTheClose{0};
	Worker notifier("notifications", [&] { notifyAtRandom(token, buffer, notifications, closed, updatesAfterTheClose); });
	Worker closer("close", [&] {
		eventually([&] { return notifications >= kNotifications / 2; });
		token.close();
		closed = true;
	});
	notifier.finish();
	closer.finish();
	renderLoop.finish();

	EXPECT_GT(frames, 0);
	EXPECT_EQ(framesWithoutABuffer, 0);
	EXPECT_EQ(framesChangedUnderfoot, 0);
	EXPECT_EQ(updatesAfterTheClose, 0);
}

} // namespace

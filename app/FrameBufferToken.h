// The one token that keeps a render thread and a direct window's frame-buffer
// notifications apart: only its holder may touch the frame buffer or what is
// known of it (address, row length, pixel format, visibility).
//
// The token is always in one of three states:
// - stopped: there is no frame buffer, and the last stop holds the token, so
//   the render thread waits; the token starts so, before the first start;
// - connected: the token goes back and forth between the render thread, one
//   frame at a time, and the notifications that change or stop the buffer;
// - closed: the semaphore is gone; every take fails, which ends the render
//   loop, and a start hands out nothing.
//
// The notifications (start, stop, modify) come one at a time on one thread,
// as a direct window gets them: a start only while stopped, a stop or modify
// only while connected. close() may come on another thread at any time.
#pragma once

#include <atomic>
#include <functional>

#include <OS.h>

class FrameBufferToken {
public:
	// Stopped, on a new semaphore named "frame buffer access" with no token.
	FrameBufferToken();
	// Deletes the semaphore if close() has not.
	~FrameBufferToken();
	FrameBufferToken(const FrameBufferToken&) = delete;
	FrameBufferToken& operator=(const FrameBufferToken&) = delete;

	// The buffer came: when stopped, runs updateBufferInfo, then hands the
	// token to the render thread (connected); once closed, does nothing.
	void start(const std::function<void()>& updateBufferInfo);
	// The buffer goes: waits until a frame in progress has ended, then keeps
	// the token until the next start (stopped); once closed, returns at once.
	void stop();
	// The buffer changed: waits until a frame in progress has ended, runs
	// updateBufferInfo with the token held and gives the token back; once
	// closed, does nothing.
	void modify(const std::function<void()>& updateBufferInfo);

	// Render thread, before a frame: waits for the token; false once closed,
	// which is how the render loop learns to end.
	bool takeForFrame();
	// Render thread, after a frame: gives the token back.
	void giveBackAfterFrame();

	// Called once: waits until a frame in progress has ended, but never for
	// a start that may not come while stopped; then closed for good.
	void close();

	// The semaphore, for watching its count with get_sem_count: a negative
	// count is the number of threads waiting for the token.
	sem_id semaphore() const { return sem; }

private:
	enum class State { stopped, connected, closed };

	bool take();
	void giveBack();
	bool takeWithin(bigtime_t timeout);
	bool moveState(State from, State to);

	const sem_id sem;
	std::atomic<State> state{State::stopped};
};

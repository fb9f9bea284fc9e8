#include "FrameBufferToken.h"

namespace {

// How often close() looks again whether a stop has taken the token from
// under it, after which it must not wait for the token any longer.
constexpr bigtime_t kStateRecheck = 10000;

} // namespace

FrameBufferToken::FrameBufferToken() : sem(create_sem(0, "frame buffer access")) {}

FrameBufferToken::~FrameBufferToken()
{
	if (state != State::closed)
		delete_sem(sem);
}

void FrameBufferToken::start(const std::function<void()>& updateBufferInfo)
{
	// Only one of a start and a close wins the stopped state: a start that
	// comes once close() went on without the token keeps it.
	if (!moveState(State::stopped, State::connected))
		return;
	updateBufferInfo();
	giveBack();
}

void FrameBufferToken::stop()
{
	if (take())
		state = State::stopped;
}

void FrameBufferToken::modify(const std::function<void()>& updateBufferInfo)
{
	if (!take())
		return;
	updateBufferInfo();
	giveBack();
}

bool FrameBufferToken::takeForFrame()
{
	return take();
}

void FrameBufferToken::giveBackAfterFrame()
{
	giveBack();
}

void FrameBufferToken::close()
{
	// While stopped no frame can be in progress, and the token may never
	// come back: closing then needs no token. Otherwise the token ends the
	// frame in progress, unless a stop takes it first.
	while (!moveState(State::stopped, State::closed) && !takeWithin(kStateRecheck)) {
	}
	state = State::closed;
	delete_sem(sem);
}

bool FrameBufferToken::take()
{
	return acquire_sem(sem) == B_OK;
}

void FrameBufferToken::giveBack()
{
	release_sem(sem);
}

bool FrameBufferToken::takeWithin(bigtime_t timeout)
{
	return acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, timeout) == B_OK;
}

bool FrameBufferToken::moveState(State from, State to)
{
	return state.compare_exchange_strong(from, to);
}

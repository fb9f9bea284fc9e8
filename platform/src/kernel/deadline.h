// Timeouts of the kernel kit as points on the steady clock.
#pragma once

#include <algorithm>
#include <chrono>

#include <OS.h>

// When a wait with these flags and timeout ends. Timeouts are clamped to
// about 140 years, so that turning them into clock ticks cannot overflow.
inline std::chrono::steady_clock::time_point deadline_for(uint32 flags, bigtime_t timeout)
{
	using Clock = std::chrono::steady_clock;
	constexpr bigtime_t kFarFuture = bigtime_t(1) << 52;
	if ((flags & B_ABSOLUTE_TIMEOUT) != 0)
		return Clock::time_point(std::chrono::microseconds(std::min(timeout, kFarFuture)));
	return Clock::now() + std::chrono::microseconds(std::clamp<bigtime_t>(timeout, 0, kFarFuture));
}

// One cycle of frames for callgrind to count the instructions of (started
// with --collect-atstart=no): a warm-up cycle first, then every frame of a
// second cycle with the collection on, and what each frame drew counted with
// it off. Prints the frames, drawn pixels and spans of the cycle as JSON.
#pragma once

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

#include <SupportDefs.h>

struct CycleCounts {
	int64 pixels = 0;
	int64 spans = 0;
};

template <class DrawFrame, class CountFrame>
void print_cycle_counts(size_t frames, DrawFrame draw_frame, CountFrame count_frame)
{
	for (size_t frame = 0; frame < frames; frame++)
		draw_frame(frame);
	CycleCounts cycle;
	for (size_t frame = 0; frame < frames; frame++) {
		CALLGRIND_TOGGLE_COLLECT;
		draw_frame(frame);
		CALLGRIND_TOGGLE_COLLECT;
		const CycleCounts drawn = count_frame();
		cycle.pixels += drawn.pixels;
		cycle.spans += drawn.spans;
	}
	std::printf("{\"frames\": %zu, \"pixels\": %lld, \"spans\": %lld}\n", frames, static_cast<long long>(cycle.pixels),
		static_cast<long long>(cycle.spans));
}

// A positive image dimension from the command line, or 0.
inline int32 dimension(const char* argument)
{
	const long value = std::strtol(argument, nullptr, 10);
	return value > 0 && value <= 16384 ? int32(value) : 0;
}

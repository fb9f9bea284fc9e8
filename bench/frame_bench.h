// What every frame benchmark shares: the image sizes it runs at and the
// counters it reports.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_scene.h"

inline void size_args(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"width", "height"});
	for (const bench_scene::Size& size : bench_scene::kSizes)
		b->Args({size.width, size.height});
}

// Draws one frame in each pose, calling after_frame() after each.
template <typename AfterFrame>
void render_cycle(velmor* renderer, const std::vector<bench_scene::Pose>& poses, AfterFrame after_frame)
{
	for (const bench_scene::Pose& pose : poses) {
		bench_scene::apply_pose(renderer, pose);
		renderer->renderScene();
		after_frame();
	}
}

// One iteration drew frames frames, which covered pixels pixels between them.
inline void report_frames(benchmark::State& state, double frames, double pixels)
{
	using benchmark::Counter;
	state.counters["fps"] = Counter(frames, Counter::kIsIterationInvariantRate);
	state.counters["frame_time"] = Counter(frames, Counter::kIsIterationInvariantRate | Counter::kInvert);
	state.counters["pixels/s"] = Counter(pixels, Counter::kIsIterationInvariantRate);
	state.counters["pixels/frame"] = Counter(pixels / frames);
}

// The demo's scene as the benchmarks draw it: at any image size, over
// generated pictures, through a fixed cycle of the demo's turning poses.
#pragma once

#include <memory>
#include <vector>

#include "velmor.h"

namespace bench_scene {

struct Size {
	int32 width;
	int32 height;
};

constexpr Size kSizes[] = {{200, 200}, {640, 480}, {1920, 1080}};

// The demo's scene on a renderer of that size, over the scene's synthetic
// pictures (the texture 128 x 128), with object 2 drawn in mode.
std::unique_ptr<velmor> make_scene(int32 width, int32 height, int32 mode);

// The world matrix (entry 0) and the matrix of each object (entry i).
using Pose = std::vector<velmor_matrix>;

// The demo's animation sampled every kTurnsPerPose turns, kPoseCount times,
// from the scene's current pose on: a cycle that every size and mode shares.
constexpr int32 kPoseCount = 24;
constexpr int32 kTurnsPerPose = 15;
std::vector<Pose> turning_poses(velmor* renderer);
void apply_pose(velmor* renderer, const Pose& pose);

} // namespace bench_scene

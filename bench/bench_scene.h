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

constexpr Size kSizes[] = {{200, 200}, {640, 480}, {1920, 1080}, {3840, 2160}};

// A mode no object is drawn in: the frame clears, transforms and projects,
// and draws no triangle.
constexpr int32 kDrawsNothing = 0;

// The demo's scene on a renderer of that size, over the scene's synthetic
// pictures (the texture 128 x 128), with object 2 drawn in mode; with
// kDrawsNothing, every object.
std::unique_ptr<velmor> make_scene(int32 width, int32 height, int32 mode);
// The object drawn in that mode, the one the GL peer textures.
constexpr int32 kModeObject = 2;

// The world matrix (entry 0) and the matrix of each object (entry i).
using Pose = std::vector<velmor_matrix>;

// The demo's animation sampled every kTurnsPerPose turns, kPoseCount times,
// from the scene's current pose on: a cycle that every size and mode shares.
constexpr int32 kPoseCount = 24;
constexpr int32 kTurnsPerPose = 15;
std::vector<Pose> turning_poses(velmor* renderer);
// The renderer's pose as it stands.
Pose current_pose(const velmor& renderer);
void apply_pose(velmor* renderer, const Pose& pose);

// Pixels that some triangle covers in the last frame, however often drawn.
int64 drawn_pixels(const velmor& renderer);

// The spans of the last frame: for every front-facing triangle of an object
// in a filled mode, the image rows from its top node's to its bottom node's,
// both included, which the scanline routine is entered for (a row that
// covers no pixel counts too). Read from the nodes' projected positions.
int64 drawn_spans(const velmor& renderer);

} // namespace bench_scene

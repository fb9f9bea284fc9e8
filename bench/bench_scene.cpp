#include "bench_scene.h"

#include "DemoScene.h"

namespace bench_scene {

namespace {

constexpr int32 kTextureSize = 128;

} // namespace

std::unique_ptr<velmor> make_scene(int32 width, int32 height, int32 mode)
{
	auto renderer = std::make_unique<velmor>(width, height);
	demo_scene::build(renderer.get(), demo_scene::synthetic_pictures({width, height}, {kTextureSize, kTextureSize}));
	demo_scene::set_object2_mode(renderer.get(), mode);
	return renderer;
}

std::vector<Pose> turning_poses(velmor* renderer)
{
	std::vector<Pose> poses;
	for (int32 p = 0; p < kPoseCount; p++) {
		for (int32 t = 0; t < kTurnsPerPose; t++)
			demo_scene::turn(renderer);
		Pose pose{renderer->worldMatrix};
		for (int32 i = 1; i <= renderer->objectCount; i++)
			pose.push_back(*renderer->objects[i]->matrix);
		poses.push_back(pose);
	}
	return poses;
}

void apply_pose(velmor* renderer, const Pose& pose)
{
	renderer->worldMatrix = pose[0];
	for (int32 i = 1; i <= renderer->objectCount; i++)
		*renderer->objects[i]->matrix = pose[size_t(i)];
}

} // namespace bench_scene

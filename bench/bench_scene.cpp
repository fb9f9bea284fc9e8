#include "bench_scene.h"

#include "DemoScene.h"

namespace bench_scene {

namespace {

// The environment map is read as 256 x 256 pixels.
constexpr int32 kEnvironmentSize = 256;
constexpr int32 kTextureSize = 128;

// A 32-bit picture whose pixel (x, y) is colour_at(x, y).
template <typename ColourAt>
std::unique_ptr<BBitmap> make_picture(int32 width, int32 height, ColourAt colour_at)
{
	auto picture = std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
	auto* bits = static_cast<uint8*>(picture->Bits());
	for (int32 y = 0; y < height; y++) {
		auto* row = reinterpret_cast<int32*>(bits + size_t(y) * size_t(picture->BytesPerRow()));
		for (int32 x = 0; x < width; x++)
			row[x] = colour_at(x, y);
	}
	return picture;
}

bool in_dark_square(int32 x, int32 y, int32 side)
{
	return (x / side + y / side) % 2 == 1;
}

} // namespace

// Gradients across and down, under a checkerboard of 32-pixel squares.
std::unique_ptr<BBitmap> make_background(int32 width, int32 height)
{
	return make_picture(width, height, [=](int32 x, int32 y) {
		const int32 blue = in_dark_square(x, y, 32) ? 96 : 160;
		return velmor::getIntColor(x * 256 / width, y * 256 / height, blue);
	});
}

// Bright at the centre, darker outward, with a checkerboard of 32-pixel
// squares so that reflections move visibly.
std::unique_ptr<BBitmap> make_environment()
{
	const int32 side = kEnvironmentSize;
	return make_picture(side, side, [=](int32 x, int32 y) {
		const int32 dx = x - side / 2;
		const int32 dy = y - side / 2;
		const int32 light = velmor::crop(255 - (dx * dx + dy * dy) / 64, 0, 256);
		const int32 level = in_dark_square(x, y, 32) ? light * 3 / 4 : light;
		return velmor::getIntColor(level * 3 / 4, level * 7 / 8, level);
	});
}

// Two-coloured 16-texel squares with gradients, so that every texel differs
// from its neighbours across a square.
std::unique_ptr<BBitmap> make_texture()
{
	return make_picture(kTextureSize, kTextureSize, [](int32 x, int32 y) {
		return in_dark_square(x, y, 16) ? velmor::getIntColor(40 + x, 90, 160 + y / 2)
										: velmor::getIntColor(230, 200 - y, 60 + x);
	});
}

std::unique_ptr<velmor> make_scene(int32 width, int32 height, int32 mode)
{
	auto renderer = std::make_unique<velmor>(width, height);
	renderer->setEnvironment(make_environment().get());
	renderer->addTexture(make_texture().get());
	renderer->setBackground(make_background(width, height).get());
	demo_scene::add_objects(renderer.get());
	demo_scene::add_lights(renderer.get());
	demo_scene::apply_settings(renderer.get());
	renderer->objects[2]->storeMode(mode);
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

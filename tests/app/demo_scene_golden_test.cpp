// The scene the demo builds, turned and drawn as the render thread does it,
// reproduces the golden frames: the demo's scene code is the scene they show.
#include <gtest/gtest.h>

#include <string>

#include "DemoScene.h"
#include "golden_files.h"
#include "velmor.h"

namespace {

TEST(DemoSceneGolden, ThreeFramesMatchToTheBit)
{
	if (!golden::available())
		GTEST_SKIP() << "no golden frames at " << golden::kDir;
	velmor renderer(200, 200);
	demo_scene::use_environment(&renderer, golden::loadBitmap("env.raw").release());
	demo_scene::use_texture(&renderer, golden::loadBitmap("map.raw").release());
	demo_scene::use_background(&renderer, golden::loadBitmap("back.raw").release());
	demo_scene::add_objects(&renderer);
	demo_scene::add_lights(&renderer);
	demo_scene::apply_settings(&renderer);
	for (int frame = 1; frame <= 3; frame++) {
		demo_scene::turn(&renderer);
		renderer.renderScene();
		const std::string number = "00" + std::to_string(frame);
		golden::compare("frame_" + number + ".raw", renderer.doubleBuffer, 200, 200, "doubleBuffer");
		golden::compare("depth_" + number + ".raw", renderer.zBuffer, 200, 200, "zBuffer");
	}
}

} // namespace

// The scene the demo builds, turned and drawn as the render thread does it,
// reproduces the golden frames: the demo's scene code is the scene they show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DemoScene.h"
#include "golden_files.h"
#include "velmor.h"

namespace {

TEST(DemoSceneGolden, ThreeFramesMatchToTheBit)
{
	if (!golden::available())
		GTEST_SKIP() << "no golden frames at " << golden::kDir;
	// The engine holds its lookup tables: too large for a stack frame.
	const auto renderer = std::make_unique<velmor>(200, 200);
	demo_scene::build(renderer.get(),
		{golden::loadBitmap("env.raw"), golden::loadBitmap("map.raw"), golden::loadBitmap("back.raw")});
	for (int frame = 1; frame <= 3; frame++) {
		demo_scene::turn(renderer.get());
		renderer->renderScene();
		const std::string number = "00" + std::to_string(frame);
		golden::compare("frame_" + number + ".raw", renderer->doubleBuffer, 200, 200, "doubleBuffer");
		golden::compare("depth_" + number + ".raw", renderer->zBuffer, 200, 200, "zBuffer");
	}
}

} // namespace

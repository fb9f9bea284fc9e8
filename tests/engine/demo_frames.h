// The demo scene over generated pictures, turned frame by frame, and a
// running hash of every frame's image and depth buffer.
#pragma once

#include <functional>
#include <memory>

#include "DemoScene.h"
#include "test_bitmaps.h"
#include "velmor.h"

struct DemoRun {
	int32 width;
	int32 height;
	int32 mode;           // of object 2; object 1 keeps the demo's mode 4
	int32 textureWidth;
	int32 textureHeight;
	bool liveLighting;    // the lights themselves rather than the static tables
	int32 frames;
};

// FNV-1a over 64 bits, fed with 32-bit values byte by byte.
class FrameHash {
public:
	void add(const int32* values, size_t count)
	{
		for (size_t i = 0; i < count; i++) {
			const uint32 value = uint32(values[i]);
			for (int32 shift = 0; shift < 32; shift += 8) {
				state ^= (value >> shift) & 255;
				state *= 0x100000001B3ull;
			}
		}
	}
	void addFrame(const velmor& engine)
	{
		const size_t pixels = size_t(engine.width) * size_t(engine.height);
		add(engine.doubleBuffer, pixels);
		add(engine.zBuffer, pixels);
	}
	uint64 value() const { return state; }

private:
	uint64 state = 0xCBF29CE484222325ull;
};

inline BBitmap* releasedPicture(std::unique_ptr<BBitmap> picture)
{
	return picture.release();
}

// The demo's scene with an environment of rings, a texture of diagonal
// stripes and a background of gradients; all depend on their size only.
inline std::unique_ptr<velmor> makeDemoScene(const DemoRun& run)
{
	auto engine = std::make_unique<velmor>(run.width, run.height);
	demo_scene::use_environment(engine.get(), releasedPicture(makeBitmap32(256, 256, [](int32 x, int32 y) {
		const int32 dx = x - 128, dy = y - 100;
		const int32 level = (dx * dx + dy * dy) / 40 % 256;
		return velmor::getIntColor(level, (level + x) & 255, (255 - level + y) & 255);
	})));
	demo_scene::use_texture(engine.get(),
		releasedPicture(makeBitmap32(run.textureWidth, run.textureHeight, [](int32 x, int32 y) {
			return velmor::getIntColor((x * 9 + y * 4) & 255, (x * 2 + 170) & 255, ((x + y) / 5 % 2) * 200 + 30);
		})));
	demo_scene::use_background(engine.get(),
		releasedPicture(makeBitmap32(run.width, run.height, [&](int32 x, int32 y) {
			return velmor::getIntColor(x * 255 / run.width, y * 255 / run.height, (x ^ y) & 255);
		})));
	demo_scene::add_objects(engine.get());
	demo_scene::add_lights(engine.get());
	demo_scene::apply_settings(engine.get());
	if (run.liveLighting)
		engine->staticMode = false;
	engine->objects[2]->storeMode(run.mode);
	return engine;
}

// Turns and renders the scene run.frames times, hashing every frame;
// prepare may change the engine before the first frame.
inline uint64 hashDemoRun(const DemoRun& run, const std::function<void(velmor&)>& prepare = {})
{
	auto engine = makeDemoScene(run);
	if (prepare)
		prepare(*engine);
	FrameHash hash;
	for (int32 frame = 0; frame < run.frames; frame++) {
		demo_scene::turn(engine.get());
		engine->renderScene();
		hash.addFrame(*engine);
	}
	return hash.value();
}

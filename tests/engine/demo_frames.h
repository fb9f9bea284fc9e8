// The demo scene over generated pictures, turned frame by frame, and a
// running hash of every frame's image and depth buffer.
#pragma once

#include <functional>
#include <memory>

#include "DemoScene.h"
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

// The demo's scene over its synthetic pictures, the background at the
// renderer's size.
inline std::unique_ptr<velmor> makeDemoScene(const DemoRun& run)
{
	auto engine = std::make_unique<velmor>(run.width, run.height);
	demo_scene::build(engine.get(),
		demo_scene::synthetic_pictures({run.width, run.height}, {run.textureWidth, run.textureHeight}));
	if (run.liveLighting)
		engine->staticMode = false;
	demo_scene::set_object2_mode(engine.get(), run.mode);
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

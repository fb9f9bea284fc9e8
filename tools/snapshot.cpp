// Renders the demo scene with the demo's pictures, object 2 in each render
// mode, and writes one PNG per mode: a look at every rasterizer without a
// window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <ImageWriter.h>

#include "DemoScene.h"
#include "ImageLoader.h"
#include "d_modes.h"
#include "velmor.h"

namespace {

constexpr int32 kSize = 200;

bool writeMode(const std::string& assets, const std::string& out, const raster::RenderMode& mode, int32 frames)
{
	// The engine holds its lookup tables: too large for a stack frame.
	const auto renderer = std::make_unique<velmor>(kSize, kSize);
	demo_scene::build(renderer.get(), demo_scene::pictures_from(assets, load_bitmap));
	demo_scene::set_object2_mode(renderer.get(), mode.number);
	for (int32 f = 0; f < frames; f++) {
		demo_scene::turn(renderer.get());
		renderer->renderScene();
	}
	const std::string path = out + "/mode" + std::to_string(mode.number) + "-" + mode.name + ".png";
	const auto* pixels = reinterpret_cast<const uint32*>(renderer->doubleBuffer);
	if (write_png(path.c_str(), pixels, kSize, kSize, kSize * 4) != B_OK) {
		fprintf(stderr, "velmor-snapshot: could not write %s\n", path.c_str());
		return false;
	}
	fprintf(stderr, "velmor-snapshot: wrote %s\n", path.c_str());
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	char* end = nullptr;
	const long frames = argc == 4 ? std::strtol(argv[3], &end, 10) : 12;
	if (argc < 3 || argc > 4 || (argc == 4 && (end == argv[3] || *end != '\0'))) {
		fprintf(stderr, "Usage: velmor-snapshot ASSETS_FOLDER OUTPUT_FOLDER [FRAMES]\n"
			"Writes OUTPUT_FOLDER/modeN-NAME.png for each render mode of object 2,\n"
			"after FRAMES turning frames (default 12, at least 1, at most 1000000).\n");
		return 2;
	}
	bool ok = true;
	for (const raster::RenderMode& mode : raster::renderModes())
		ok = writeMode(argv[1], argv[2], mode, int32(std::clamp(frames, 1L, 1000000L))) && ok;
	return ok ? 0 : 1;
}

// The GL peer's frames for callgrind (cycle_count.h):
//   valgrind --tool=callgrind --collect-atstart=no velmor_gl_count SHADING WIDTH HEIGHT
// SHADING none, lit or textured; spans are velmor's alone and count 0 here.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_scene.h"
#include "cycle_count.h"
#include "gl_scene.h"

namespace {

using gl_scene::Shading;

// The shading of that name, false when there is none.
bool shading_named(const char* name, Shading& shading)
{
	for (const auto& [known, value] : {std::pair{"none", Shading::none}, std::pair{"lit", Shading::lit},
			 std::pair{"textured", Shading::textured}})
		if (std::strcmp(name, known) == 0) {
			shading = value;
			return true;
		}
	return false;
}

} // namespace

int main(int argc, char** argv)
{
	Shading shading = Shading::none;
	const int32 width = argc == 4 ? dimension(argv[2]) : 0;
	const int32 height = argc == 4 ? dimension(argv[3]) : 0;
	if (argc != 4 || !shading_named(argv[1], shading) || width == 0 || height == 0) {
		std::fprintf(stderr, "usage: velmor_gl_count none|lit|textured WIDTH HEIGHT\n");
		return 2;
	}
	const gl_scene::Context context;
	if (!context.current()) {
		std::fprintf(stderr, "velmor_gl_count: no desktop OpenGL context on EGL's surfaceless platform\n");
		return 1;
	}
	const auto renderer = bench_scene::make_scene(width, height, 1);
	const std::vector<bench_scene::Pose> poses = bench_scene::turning_poses(renderer.get());
	gl_scene::Scene scene(renderer.get(), poses, shading, bench_scene::kModeObject);
	if (!scene.ready()) {
		std::fprintf(stderr, "velmor_gl_count: the GL scene could not be set up\n");
		return 1;
	}
	print_cycle_counts(scene.pose_count(), [&](size_t pose) { scene.render(pose); },
		[&] { return CycleCounts{scene.drawn_pixels(), 0}; });
	return 0;
}

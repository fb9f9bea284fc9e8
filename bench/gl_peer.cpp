// The GL peer's frames timed as velmor's are (frame_bench.h), and its
// pictures saved beside velmor's.
//
//   velmor_gl_peer [benchmark options]   frames of the scene, lit and textured
//   velmor_gl_peer --no-draw [...]       frames that draw no object: the
//                                        blit, the depth clear, the read-back
//   velmor_gl_peer --save-png DIR        one pose, velmor's and GL's picture
#include <cstdio>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "frame_bench.h"
#include "gl_bench.h"
#include "gl_scene.h"

namespace {

using bench_scene::Pose;
using gl_scene::Shading;

// Why the first cycle of frames is wrong, or null: drawing frames must
// cover pixels and change some, a frame that draws nothing must be the
// background exactly.
const char* cycle_error(Shading shading, int64 drawn, int64 changed)
{
	if (shading == Shading::none)
		return drawn == 0 && changed == 0 ? nullptr : "a frame without objects is not the background";
	return drawn > 0 && changed > 0 ? nullptr : "GL drew nothing over the background";
}

// One iteration is the whole cycle of poses, as in velmor's renderScene benchmark.
void gl_scene_frames(benchmark::State& state, Shading shading)
{
	const auto renderer = bench_scene::make_scene(int32(state.range(0)), int32(state.range(1)), 1);
	const std::vector<Pose> poses = bench_scene::turning_poses(renderer.get());
	gl_scene::Scene scene(renderer.get(), poses, shading, bench_scene::kModeObject);
	if (!scene.ready()) {
		state.SkipWithError("the GL scene could not be set up");
		return;
	}
	int64 pixels = 0;
	int64 changed = 0;
	for (size_t pose = 0; pose < scene.pose_count(); pose++) {
		scene.render(pose);
		pixels += scene.drawn_pixels();
		changed += gl_bench::changed_pixels(scene.frame(), renderer->backgroundBuffer);
	}
	if (const char* error = cycle_error(shading, pixels, changed)) {
		state.SkipWithError(error);
		return;
	}
	for (auto _ : state)
		for (size_t pose = 0; pose < scene.pose_count(); pose++)
			scene.render(pose);
	report_frames(state, double(scene.pose_count()), double(pixels));
}

void register_frames(const char* name, Shading shading)
{
	benchmark::RegisterBenchmark(name, gl_scene_frames, shading)->Apply(size_args)
		->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The size and pose the pictures are saved at.
constexpr bench_scene::Size kPictureSize = {640, 480};

// velmor in mode and GL in shading, the first pose of the cycle; prints how
// many pixels each covers and how many both do.
bool save_pair(const std::string& folder, int32 mode, Shading shading, const char* shadingName)
{
	const bench_scene::Size size = kPictureSize;
	const auto ours = bench_scene::make_scene(size.width, size.height, mode);
	const std::vector<Pose> poses = bench_scene::turning_poses(ours.get());
	bench_scene::apply_pose(ours.get(), poses[0]);
	ours->renderScene();
	gl_scene::Scene scene(ours.get(), poses, shading, bench_scene::kModeObject);
	if (!scene.ready()) {
		std::fprintf(stderr, "velmor_gl_peer: the GL scene could not be set up\n");
		return false;
	}
	scene.render(0);
	const std::string suffix = std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
	const bool saved = gl_bench::save_png(folder + "/velmor-mode" + std::to_string(mode) + "-" + suffix, ours->doubleBuffer, size)
		&& gl_bench::save_png(folder + "/gl-" + shadingName + "-" + suffix, scene.frame().data(), size);
	std::printf("  pixels covered: velmor %lld, GL %lld\n", static_cast<long long>(bench_scene::drawn_pixels(*ours)),
		static_cast<long long>(scene.drawn_pixels()));
	return saved;
}

bool save_pictures(const std::string& folder)
{
	return save_pair(folder, 3, Shading::lit, "lit") && save_pair(folder, 6, Shading::textured, "textured");
}

struct Options {
	bool noDraw = false;
	std::string pngFolder;
};

// Takes this program's own options out of the arguments, leaving the
// benchmark library's.
Options take_options(int& argc, char** argv)
{
	Options options;
	options.noDraw = gl_bench::take_flag(argc, argv, "--no-draw");
	options.pngFolder = gl_bench::take_value(argc, argv, "--save-png");
	return options;
}

void run_benchmarks(const Options& options)
{
	if (options.noDraw)
		register_frames("glScene/none", Shading::none);
	else {
		register_frames("glScene/lit", Shading::lit);
		register_frames("glScene/textured", Shading::textured);
	}
	gl_bench::report_renderer();
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
}

} // namespace

int main(int argc, char** argv)
{
	const Options options = take_options(argc, argv);
	benchmark::Initialize(&argc, argv);
	const gl_scene::Context context;
	if (!context.current()) {
		std::fprintf(stderr, "velmor_gl_peer: no desktop OpenGL context on EGL's surfaceless platform\n");
		return 1;
	}
	if (!options.pngFolder.empty())
		return save_pictures(options.pngFolder) ? 0 : 1;
	run_benchmarks(options);
	return 0;
}

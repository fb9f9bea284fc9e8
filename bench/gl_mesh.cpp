// The GL peer drawing the viewer's test sphere, the mesh velmor-view draws
// (viewer_bench's viewerMeshFrame): one vertex and one index buffer
// uploaded once, one draw call a frame, lit (against mode 3) or lit and
// textured (against mode 6), in the pose of the viewer's first frame. Each
// benchmark first checks its frame against velmor's of the same pose.
//
//   velmor_gl_mesh [benchmark options]   glMesh/lit|textured/triangles:N/width:W/height:H
//   velmor_gl_mesh --save-png DIR        the 100 k sphere at 512 x 512, velmor's and GL's pictures
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "frame_bench.h"
#include "gl_bench.h"
#include "gl_scene.h"
#include "mesh_scene.h"

namespace {

using gl_scene::Shading;

struct MeshShading {
	const char* name;
	Shading shading;
	int32 mode;  // velmor's, drawn against it
};

constexpr MeshShading kShadings[] = {{"lit", Shading::lit, 3}, {"textured", Shading::textured, 6}};

// The sphere's one mesh is the scene's one object.
constexpr int32 kSphereObject = 1;

// How GL's frame stands against velmor's of the same scene and pose.
struct Agreement {
	int64 ours = 0;          // pixels velmor covers
	int64 theirs = 0;        // pixels GL covers
	int64 onlyOne = 0;       // pixels one covers and the other not
	int64 changed = 0;       // pixels GL's frame does not leave the background's colour
	double difference = 0;   // the mean of each channel's difference where both cover, 0 ... 255
};

int32 channel_difference(uint32 a, uint32 b, int32 shift)
{
	return std::abs(int32((a >> shift) & 255) - int32((b >> shift) & 255));
}

Agreement compare(const velmor& ours, const gl_scene::Scene& scene)
{
	Agreement out;
	const std::vector<bool> covered = scene.covered_pixels();
	const std::vector<int32>& frame = scene.frame();
	int64 both = 0;
	int64 difference = 0;
	for (size_t i = 0; i < covered.size(); i++) {
		const bool velmorCovers = ours.zBuffer[i] < velmor::kFarDepth;
		out.ours += velmorCovers;
		out.theirs += covered[i];
		out.onlyOne += velmorCovers != covered[i];
		if (velmorCovers && covered[i]) {
			both++;
			for (int32 shift : {0, 8, 16})
				difference += channel_difference(uint32(ours.doubleBuffer[i]), uint32(frame[i]), shift);
		}
	}
	out.changed = gl_bench::changed_pixels(frame, ours.backgroundBuffer);
	out.difference = both > 0 ? double(difference) / double(3 * both) : 255;
	return out;
}

// The same mesh in the same pose covers the same pixels but along the
// outline, where the two rasterizers' rules for a pixel's centre differ
// (0.6 % of them for the 100 k sphere at 512 x 512). The colours differ by
// the lighting's formulas, velmor's tables against GL's per-vertex terms:
// a mean of 56 (lit) and 29 (textured) of 255 there; lights behind the
// sphere, a texture not drawn or a frame left black lie well above.
constexpr double kMostOutline = 0.01;     // of velmor's covered pixels
constexpr double kMostDifference = 64;    // of 255, the mean over the pixels both cover

// Why GL's frame is not velmor's, or null.
const char* disagreement(const Agreement& a)
{
	if (a.ours == 0 || a.changed == 0)
		return "nothing drawn over the background";
	if (double(a.onlyOne) > kMostOutline * double(a.ours))
		return "GL covers other pixels than velmor";
	if (a.difference > kMostDifference)
		return "GL's colours are not velmor's";
	return nullptr;
}

struct Frames {
	std::unique_ptr<velmor> ours;
	std::unique_ptr<gl_scene::Scene> scene;
};

// velmor's frame of the sphere and GL's of the same pose, each drawn once;
// null scenes when the sphere did not load or GL could not set up.
Frames draw_both(int32 triangles, bench_scene::Size size, const MeshShading& shading)
{
	const viewer::Model* model = mesh_scene::textured_sphere(triangles);
	if (model == nullptr)
		return {};
	Frames frames;
	frames.ours = mesh_scene::make_scene(*model, size.width, size.height, shading.mode);
	frames.ours->renderScene();
	frames.scene = std::make_unique<gl_scene::Scene>(frames.ours.get(),
		std::vector<bench_scene::Pose>{bench_scene::current_pose(*frames.ours)}, shading.shading, kSphereObject);
	if (!frames.scene->ready())
		return {};
	frames.scene->render(0);
	return frames;
}

void mesh_frames(benchmark::State& state, const MeshShading& shading)
{
	const auto triangles = int32(state.range(0));
	const Frames frames = draw_both(triangles, {int32(state.range(1)), int32(state.range(2))}, shading);
	if (frames.scene == nullptr) {
		state.SkipWithError("the sphere or the GL scene could not be set up");
		return;
	}
	const Agreement agreement = compare(*frames.ours, *frames.scene);
	if (const char* error = disagreement(agreement)) {
		state.SkipWithError(error);
		return;
	}
	for (auto _ : state)
		frames.scene->render(0);
	report_frames(state, 1, double(agreement.theirs));
	using benchmark::Counter;
	state.counters["triangles/s"] = Counter(double(frames.ours->objects[kSphereObject]->triangleCount),
		Counter::kIsIterationInvariantRate);
	state.counters["outline"] = double(agreement.onlyOne);
	state.counters["difference"] = agreement.difference;
}

void mesh_args(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"triangles", "width", "height"});
	for (int32 triangles : {10000, 100000, 1000000})
		for (const auto& [width, height] : {std::pair{512, 512}, std::pair{1920, 1080}})
			b->Args({triangles, width, height});
}

constexpr int32 kPictureTriangles = 100000;
constexpr bench_scene::Size kPictureSize = {512, 512};

bool save_pair(const std::string& folder, const MeshShading& shading)
{
	const Frames frames = draw_both(kPictureTriangles, kPictureSize, shading);
	if (frames.scene == nullptr) {
		std::fprintf(stderr, "velmor_gl_mesh: the sphere or the GL scene could not be set up\n");
		return false;
	}
	const std::string suffix = "-512x512.png";
	const bool saved = gl_bench::save_png(folder + "/velmor-sphere-mode" + std::to_string(shading.mode) + suffix,
		frames.ours->doubleBuffer, kPictureSize)
		&& gl_bench::save_png(folder + "/gl-sphere-" + shading.name + suffix, frames.scene->frame().data(), kPictureSize);
	const Agreement a = compare(*frames.ours, *frames.scene);
	const char* error = disagreement(a);
	std::printf("  pixels covered: velmor %lld, GL %lld, by one alone %lld; mean difference %.1f of 255: %s\n",
		static_cast<long long>(a.ours), static_cast<long long>(a.theirs), static_cast<long long>(a.onlyOne),
		a.difference, error == nullptr ? "alike" : error);
	return saved && error == nullptr;
}

} // namespace

int main(int argc, char** argv)
{
	const std::string pngFolder = gl_bench::take_value(argc, argv, "--save-png");
	benchmark::Initialize(&argc, argv);
	const gl_scene::Context context;
	if (!context.current()) {
		std::fprintf(stderr, "velmor_gl_mesh: no desktop OpenGL context on EGL's surfaceless platform\n");
		return 1;
	}
	if (!pngFolder.empty()) {
		bool saved = true;
		for (const MeshShading& shading : kShadings)
			saved = save_pair(pngFolder, shading) && saved;
		return saved ? 0 : 1;
	}
	for (const MeshShading& shading : kShadings)
		benchmark::RegisterBenchmark((std::string("glMesh/") + shading.name).c_str(), mesh_frames, shading)
			->Apply(mesh_args)->Unit(benchmark::kMillisecond)->UseRealTime();
	gl_bench::report_renderer();
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

// The viewer against the size of the model: reading a sphere of N triangles
// and building its scene, and one frame of it, so that the growth shows
// (the Complexity lines fit the times to N); and frames of such a sphere at
// the viewer's sizes, on one thread and on every CPU the process may run on.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "Model.h"
#include "ViewerRun.h"
#include "ViewerScene.h"
#include "mesh_scene.h"
#include "velmor.h"

namespace {

constexpr int32 kSize = 512;

viewer::ModelSource sourceOf(const std::string& path)
{
	viewer::ModelSource source;
	source.path = path;
	return source;
}

std::unique_ptr<velmor> sceneOf(const viewer::Model& model)
{
	auto renderer = std::make_unique<velmor>(kSize, kSize);
	viewer::build_scene(renderer.get(), model, viewer::untextured(), 4);
	return renderer;
}

void load(benchmark::State& state)
{
	const std::string& path = mesh_scene::sphere_file(int32(state.range(0)));
	size_t triangles = 0;
	for (auto _ : state) {
		viewer::Model model;
		if (viewer::load_model(sourceOf(path), model)) {
			state.SkipWithError("the sphere did not load");
			return;
		}
		const auto renderer = sceneOf(model);
		triangles = model.triangleCount();
		benchmark::DoNotOptimize(renderer->objectCount);
	}
	state.counters["triangles"] = double(triangles);
	state.SetComplexityN(int64_t(triangles));
}

void frame(benchmark::State& state)
{
	viewer::Model model;
	if (viewer::load_model(sourceOf(mesh_scene::sphere_file(int32(state.range(0)))), model)) {
		state.SkipWithError("the sphere did not load");
		return;
	}
	const auto renderer = sceneOf(model);
	for (auto _ : state)
		viewer::draw_frame(*renderer);
	state.counters["triangles"] = double(model.triangleCount());
	state.SetComplexityN(int64_t(model.triangleCount()));
}

// Threads 0 stands for one per CPU the process may run on. The sphere
// carries a texture, so that mode 6 samples one.
void threadedFrame(benchmark::State& state)
{
	const viewer::Model* model = mesh_scene::textured_sphere(int32(state.range(0)));
	if (model == nullptr) {
		state.SkipWithError("the sphere did not load");
		return;
	}
	const auto renderer = mesh_scene::make_scene(*model, int32(state.range(3)), int32(state.range(4)),
		int32(state.range(1)));
	renderer->setRenderThreads(int32(state.range(2)));
	for (auto _ : state)
		viewer::draw_frame(*renderer);
	using benchmark::Counter;
	state.counters["threads"] = renderer->renderThreads();
	state.counters["triangles/s"] = Counter(double(model->triangleCount()), Counter::kIsIterationInvariantRate);
}

void meshFrameArgs(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"triangles", "mode", "threads", "width", "height"});
	for (int32 triangles : {10000, 100000, 1000000})
		for (const auto& [width, height] : {std::pair{512, 512}, std::pair{1920, 1080}})
			for (int32 mode : {3, 6})
				for (int32 threads : {1, 0})
					b->Args({triangles, mode, threads, width, height});
}

BENCHMARK(threadedFrame)->Name("viewerMeshFrame")->Apply(meshFrameArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(load)->Name("viewerLoad")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
	->Complexity();
BENCHMARK(frame)->Name("viewerFrame")->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)
	->Complexity();

} // namespace

BENCHMARK_MAIN();

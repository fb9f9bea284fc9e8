// Model file bytes through the viewer: the first byte picks the format the
// importer is told (and the render mode), the rest is the file. What the
// viewer accepts is built into a scene and drawn once; every node that
// reaches the renderer must be a number within the unit sphere.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "ChildLoad.h"
#include "Model.h"
#include "ViewerRun.h"
#include "ViewerScene.h"
#include "velmor.h"

// A request beyond the cap fails as it would on a machine without the
// memory, which the viewer must survive; the cap lies below libFuzzer's own
// malloc limit, which would report it as a finding.
extern "C" const char* __asan_default_options()
{
	return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

// Debian's importer leaks on some broken files, inside the library: not a
// fault of ours to find, and one that would stop the fuzzer at each.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libassimp.so\n";
}

namespace {

// The first four in the order of the seeds' writer, make_model_seeds.cpp.
constexpr const char* kFormats[] = {"obj", "ply", "stl", "gltf", "glb", "dae", "3ds", "off", "fbx", "x"};
constexpr size_t kFormatCount = std::size(kFormats);
constexpr int32 kSize = 48;
// Inputs of at most a few kilobytes read in milliseconds, also here.
constexpr int32 kChildSeconds = 1;

bool withinUnitSphere(const velmor_vector& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)
		&& std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) <= 1.0001;
}

void checkNodes(const velmor& renderer)
{
	for (int32 i = 1; i <= renderer.objectCount; i++) {
		const velmor_object& object = *renderer.objects[i];
		for (int32 j = 1; j <= object.nodeCount; j++)
			if (!withinUnitSphere(*object.nodes[j]->v))
				__builtin_trap();
	}
}

// The importer's PLY reader loops on headers cut before their end; each
// would take the child's whole time, so they are not tried at all.
bool endlessPly(const char* format, const uint8_t* data, size_t size)
{
	const std::string_view text(reinterpret_cast<const char*>(data), size);
	const bool ply = std::string_view(format) == "ply" || text.starts_with("ply");
	return ply && text.find("end_header") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2 || endlessPly(kFormats[data[0] % kFormatCount], data + 1, size - 1))
		return 0;
	viewer::ModelSource source;
	source.bytes = data + 1;
	source.size = size - 1;
	source.formatHint = kFormats[data[0] % kFormatCount];
	// The importer crashes and loops on some files (its in-memory reading of
	// a mangled OBJ, its PLY reader on some cut headers): the viewer reads in
	// a child process for that, and so does this target first. What the
	// child reads without harm is then read here too, where the sanitizers
	// and the coverage see the viewer's own code.
	viewer::Model model;
	if (viewer::load_model_in_child(source, model, {0, kChildSeconds}))
		return 0;
	model.meshes.clear();
	if (viewer::load_model(source, model))
		return 0;
	const auto renderer = std::make_unique<velmor>(kSize, kSize);
	viewer::build_scene(renderer.get(), viewer::untextured(model), int32(data[0] / kFormatCount % 8) + 1);
	checkNodes(*renderer);
	viewer::draw_frame(*renderer);
	return 0;
}

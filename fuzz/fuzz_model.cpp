// Model file bytes through the viewer: the first byte picks the format the
// importer is told (and the render mode), the rest is the file. What the
// viewer accepts is built into a scene and drawn once; every node that
// reaches the renderer must be a number within the unit sphere.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChildLoad.h"
#include "Model.h"
#include "ViewerRun.h"
#include "ViewerScene.h"
#include "velmor.h"

// In the reading child, a request beyond the cap fails as it would on a
// machine without the memory, which the viewer must survive: the child's
// failure is its result. libFuzzer's own per-allocation limit would fire in
// the child as well, which keeps the hooks of the process it was forked
// from, and keep the input as a finding; so libFuzzer is given a limit above
// the cap, and the one the command line gives (-malloc_limit_mb, else
// -rss_limit_mb) is checked by this target itself, outside the child.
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

constexpr size_t kChildCapMegabytes = 1024;
constexpr std::string_view kMallocLimit = "-malloc_limit_mb=";
constexpr std::string_view kRssLimit = "-rss_limit_mb=";

size_t inPlaceLimitMegabytes = 0;  // 0: none
bool inReadingChild = false;

void markReadingChild()
{
	inReadingChild = true;
}

// The megabytes of a flag such as -malloc_limit_mb=128; 0 when it is not that flag.
size_t flagMegabytes(std::string_view argument, std::string_view flag)
{
	size_t megabytes = 0;
	if (argument.starts_with(flag))
		std::from_chars(argument.data() + flag.size(), argument.data() + argument.size(), megabytes);
	return megabytes;
}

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

} // namespace

extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t size)
{
	if (inPlaceLimitMegabytes == 0 || inReadingChild || (size >> 20) < inPlaceLimitMegabytes)
		return;
	static constexpr char kSays[] = "fuzz_model: an allocation beyond the limit while reading in place\n";
	(void)!write(STDERR_FILENO, kSays, sizeof kSays - 1);
	__builtin_trap();
}

// The command line with libFuzzer's malloc limit above the child's cap, the
// limit it gave kept for the check above.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	static std::vector<std::string> arguments;
	static std::vector<char*> pointers;
	size_t mallocLimit = 0, rssLimit = 0;
	for (int i = 0; i < *argc; i++) {
		const std::string_view argument = (*argv)[i];
		mallocLimit = std::max(mallocLimit, flagMegabytes(argument, kMallocLimit));
		rssLimit = std::max(rssLimit, flagMegabytes(argument, kRssLimit));
		if (!argument.starts_with(kMallocLimit))
			arguments.emplace_back(argument);
	}
	arguments.push_back(std::string(kMallocLimit) + std::to_string(kChildCapMegabytes + 1));
	for (std::string& argument : arguments)
		pointers.push_back(argument.data());
	pointers.push_back(nullptr);
	*argc = int(arguments.size());
	*argv = pointers.data();
	inPlaceLimitMegabytes = mallocLimit > 0 ? mallocLimit : rssLimit;
	pthread_atfork(nullptr, nullptr, markReadingChild);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2)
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
	viewer::build_scene(renderer.get(), model, viewer::untextured(), int32(data[0] / kFormatCount % 8) + 1);
	checkNodes(*renderer);
	viewer::draw_frame(*renderer);
	return 0;
}

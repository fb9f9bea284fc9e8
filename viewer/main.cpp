// The viewer's entry: options, the model, then frames in memory or a window.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "MemoryCap.h"
#include "ViewerOptions.h"
#include "ViewerRun.h"
#include "ViewerWindow.h"

#if VELMOR_VIEW_ADDRESS_SANITIZED
// There is no address-space cap under the sanitizer: a request beyond this
// ends the reading process with the sanitizer's report instead of taking the
// memory.
extern "C" const char* __asan_default_options()
{
	return "allocator_may_return_null=1:max_allocation_size_mb=4096";
}
#endif

// A big model is millions of small records (the importer's, then the
// renderer's nodes and triangles, made on several threads): the heap grows
// by 64 MB at a time instead of by each request, so that it seldom asks the
// system for more and its threads seldom wait for one another to get it.
// What it asks for and does not touch takes no memory.
void growHeapInLargeSteps()
{
#if defined(M_TOP_PAD)
	mallopt(M_TOP_PAD, 64 << 20);
#endif
}

int main(int argc, char** argv)
{
	growHeapInLargeSteps();
	viewer::ViewerOptions options;
	int exitCode = 0;
	if (!viewer::parse_options(argc, argv, options, exitCode))
		return exitCode;
	if (!options.headless)
		return viewer::run_window(options);
	std::unique_ptr<velmor> renderer = viewer::prepare(options);
	if (renderer == nullptr)
		return 1;
	return viewer::run_headless(*renderer, options);
}

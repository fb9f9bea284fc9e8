// The viewer's entry: options, the model, then frames in memory or a window.
#include "ViewerOptions.h"
#include "ViewerRun.h"
#include "ViewerWindow.h"

int main(int argc, char** argv)
{
	viewer::ViewerOptions options;
	int exitCode = 0;
	if (!viewer::parse_options(argc, argv, options, exitCode))
		return exitCode;
	std::unique_ptr<velmor> renderer = viewer::prepare(options);
	if (renderer == nullptr)
		return 1;
	if (options.headless)
		return viewer::run_headless(*renderer, options);
	return viewer::run_window(std::move(renderer), options);
}

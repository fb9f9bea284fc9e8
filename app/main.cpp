// The program's entry: options, the screen, then the demo application.
#include <filesystem>

#include <ScreenSettings.h>

#include "Demo.h"
#include "Options.h"

namespace {

// Without a display the demo runs a few seconds on the in-memory screen and
// keeps its last frame, so a run shows something.
void chooseScreen(DemoOptions& options)
{
	if (options.headless)
		set_screen_choice(screen_choice::headless);
	if (options.scale > 0)
		set_screen_scale(options.scale);
	if (screen_is_headless() && options.frames == 0 && options.seconds == 0) {
		options.seconds = 3;
		if (options.screenshot.empty())
			options.screenshot = "velmor-demo.png";
	}
	// The application moves into its own folder; keep the file where the
	// user asked for it.
	if (!options.screenshot.empty())
		options.screenshot = std::filesystem::absolute(options.screenshot).string();
}

} // namespace

int main(int argc, char** argv)
{
	DemoOptions options;
	int exitCode = 0;
	if (!parse_options(argc, argv, options, exitCode))
		return exitCode;
	chooseScreen(options);
	set_demo_options(options);
	Demo* app = new Demo();
	app->Run();
	delete app;
	return 0;
}

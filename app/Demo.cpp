// The demo application, and the program's entry.
#include <unistd.h>

#include <filesystem>

#include <Alert.h>
#include <Application.h>
#include <Entry.h>
#include <Path.h>
#include <Roster.h>
#include <ScreenSettings.h>

#include "Display.h"
#include "Options.h"

namespace {

const char APP_SIGNATURE[] = "application/x-pellaq.velmor";

} // namespace

class Demo : public BApplication {
public:
	Demo() : BApplication(APP_SIGNATURE) {}
	~Demo() override = default;
	void ReadyToRun() override;
	void AboutRequested() override;
};

void Demo::ReadyToRun()
{
	// The pictures are found by relative name, in the program's own folder.
	app_info info;
	GetAppInfo(&info);
	BEntry entry(&info.ref, false);
	BEntry folder;
	entry.GetParent(&folder);
	BPath path;
	folder.GetPath(&path);
	// When this fails the pictures are looked for where we are.
	[[maybe_unused]] const int ignored = path.Path() != nullptr ? chdir(path.Path()) : -1;
	new DemoWindow();
}

void Demo::AboutRequested()
{
	BAlert* alert = new BAlert("", "Velmor port by the Velmor developers\n<velmor@example.org>\n",
		"Neat", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go();
}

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

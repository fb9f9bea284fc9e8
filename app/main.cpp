// The program's entry: options, the screen, signals, then the demo
// application.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <Application.h>
#include <ScreenSettings.h>

#include "Demo.h"
#include "Display.h"
#include "Options.h"

namespace {

constexpr double kHeadlessSeconds = 3;

bool is_set(const char* variable)
{
	const char* value = std::getenv(variable);
	return value != nullptr && value[0] != '\0';
}

bool display_named()
{
	return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER");
}

// Without a display the demo runs a few seconds on the in-memory screen, so
// a run shows something.
void use_headless_screen(DemoOptions& options)
{
	set_screen_choice(screen_choice::headless);
	if (options.frames > 0 || options.seconds > 0)
		return;
	options.seconds = kHeadlessSeconds;
	if (!options.headless)
		std::fprintf(stderr, "velmor-demo: no display (DISPLAY and WAYLAND_DISPLAY unset): "
			"drawing %g seconds on an in-memory screen\n", kHeadlessSeconds);
}

// False, with a message, when the display named cannot be opened.
bool open_window_screen(const DemoOptions& options)
{
	set_screen_choice(screen_choice::sdl);
	set_screen_fit(kWindowLeft + DISPLAY_X, kWindowTop + DISPLAY_Y);
	if (options.scale > 0)
		set_screen_scale(options.scale);
	if (screen_is_headless()) {
		std::fprintf(stderr, "velmor-demo: %s\n", screen_failure().c_str());
		return false;
	}
	if (options.scale > 0 && screen_scale() != options.scale)
		std::fprintf(stderr, "velmor-demo: a window at --scale %d does not fit on the display: using %d\n",
			int(options.scale), int(screen_scale()));
	return true;
}

bool choose_screen(DemoOptions& options)
{
	if (options.headless || !display_named())
		use_headless_screen(options);
	else if (!open_window_screen(options))
		return false;
	// The application moves into its own folder; keep the file where the
	// user asked for it.
	if (!options.screenshot.empty())
		options.screenshot = std::filesystem::absolute(options.screenshot).string();
	return true;
}

// SIGINT and SIGTERM close the window as its close button does; a second
// one ends the process at once. They are blocked in every thread and taken
// by one thread of their own.
std::mutex gAppLock;
BApplication* gApp = nullptr;

sigset_t closing_signals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	return signals;
}

void end_at_once(int signal, const sigset_t& signals)
{
	std::signal(signal, SIG_DFL);
	pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
	raise(signal);
}

void take_signals(sigset_t signals)
{
	int signal = 0;
	sigwait(&signals, &signal);
	{
		std::lock_guard guard(gAppLock);
		if (gApp != nullptr)
			gApp->PostMessage(B_QUIT_REQUESTED);
	}
	sigwait(&signals, &signal);
	end_at_once(signal, signals);
}

void set_app(BApplication* app)
{
	std::lock_guard guard(gAppLock);
	gApp = app;
}

} // namespace

int main(int argc, char** argv)
{
	// Before any thread starts, so that every thread inherits the mask.
	const sigset_t signals = closing_signals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	DemoOptions options;
	int exitCode = 0;
	if (!parse_options(argc, argv, options, exitCode))
		return exitCode;
	if (!choose_screen(options))
		return 1;
	set_demo_options(options);
	Demo* app = new Demo();
	set_app(app);
	std::thread(take_signals, signals).detach();
	app->Run();
	set_app(nullptr);
	delete app;
	return demo_exit_status();
}

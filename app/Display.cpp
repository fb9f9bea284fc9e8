#include "Display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <Application.h>
#include <ImageWriter.h>
#include <InterfaceDefs.h>

#include "DemoScene.h"
#include "ImageLoader.h"
#include "Options.h"
#include "SpecialView.h"
#include "velmor.h"

namespace {

// Frames drawn and copied since the start of the process.
int32 frames = 0;

// Set on the render thread before it ends; read once the application quit.
std::atomic<int> gExitStatus = 0;

constexpr bigtime_t kFramePause = 20000;

} // namespace

DemoWindow::DemoWindow()
	: BDirectWindow(BRect(0, 0, DISPLAY_X - 1, DISPLAY_Y - 1), "Velmor-port", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
	MoveTo(kWindowLeft, kWindowTop);
	SetWindowAlignment(B_BYTE_ALIGNMENT, 8, 0, 0, 0, 0, 0, 0, 0);
	view = new BSpecialView(Bounds(), "back", B_FOLLOW_NONE, B_WILL_DRAW);
	view->SetViewColor(B_TRANSPARENT_32_BIT);
	AddChild(view);
	if (!SupportsWindowMode(B_MAIN_SCREEN_ID))
		SetFullScreen(true);
	renderThread = spawn_thread(thread_func, "render_thread", B_DISPLAY_PRIORITY, this);
	resume_thread(renderThread);
	Show();
	Sync();
}

DemoWindow::~DemoWindow()
{
	frameToken.close();
	status_t result;
	wait_for_thread(renderThread, &result);
	Hide();
	Sync();
}

bool DemoWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void DemoWindow::DirectConnected(direct_buffer_info* info)
{
	follow_direct_buffer(frameToken, info, frameBuffer);
}

int32 DemoWindow::thread_func(void* data)
{
	DemoWindow* window = static_cast<DemoWindow*>(data);
	const bool pauses = !demo_options().bench;
	window->init_demo();
	const bigtime_t start = system_time();
	while (window->frameToken.takeForFrame()) {
		bool drawn = false;
		// A run that has drawn what the command line asked for only waits for its close.
		const WindowBuffer& buffer = window->frameBuffer;
		if (buffer.fullyVisible && (modifiers() & B_SCROLL_LOCK) == 0 && !window->closeRequested)
			drawn = window->redraw_demo(buffer.bits, buffer.rowBytes, buffer.format);
		window->frameToken.giveBackAfterFrame();
		if (drawn)
			frames++;
		// A frame that could not be drawn is tried again later, even in a
		// run without pauses, which would otherwise spin.
		if (!drawn)
			snooze(2 * kFramePause);
		else if (pauses)
			snooze(kFramePause);
		window->closeWhenDone(frames, start);
	}
	const bigtime_t end = system_time();
	printf("%f frames/sec\n", frames * 1000000.0 / double(std::max<bigtime_t>(end - start, 1)));
	fflush(stdout);
	if (demo_options().bench)
		window->reportFrameTimes(frames);
	window->exit_demo();
	return 0;
}

// Asks for the window to close, as its close button does, once the run has
// drawn the frames or lasted the time the command line asked for.
void DemoWindow::closeWhenDone(int32 drawnFrames, bigtime_t start)
{
	const DemoOptions& options = demo_options();
	const bool enoughFrames = options.frames > 0 && drawnFrames >= options.frames;
	const bool longEnough = options.seconds > 0 && double(system_time() - start) >= options.seconds * 1e6;
	if (!closeRequested && (enoughFrames || longEnough)) {
		closeRequested = true;
		PostMessage(B_QUIT_REQUESTED);
	}
}

bool DemoWindow::redraw_demo(void* bits, int32 rowBytes, color_space format)
{
	if (format != B_RGB32)
		return false;
	demo_scene::turn(renderer);
	const bigtime_t started = system_time();
	renderer->renderScene();
	const bigtime_t rendered = system_time();
	int32* frameBuffer = static_cast<int32*>(bits);
	for (int32 r = 0; r < DISPLAY_Y; r++)
		std::copy_n(renderer->doubleBuffer + r * DISPLAY_X, DISPLAY_X, frameBuffer + r * (rowBytes / 4));
	frameTimes.render += rendered - started;
	frameTimes.copy += system_time() - rendered;
	return true;
}

// Where the drawn frames' time went, on standard error: --bench asks for it.
void DemoWindow::reportFrameTimes(int32 drawnFrames) const
{
	const double frameCount = drawnFrames > 0 ? drawnFrames : 1;
	fprintf(stderr, "velmor-demo: %d frames; per frame %.3f ms in renderScene, %.3f ms copying\n",
		int(drawnFrames), double(frameTimes.render) / 1000.0 / frameCount,
		double(frameTimes.copy) / 1000.0 / frameCount);
}

int demo_exit_status()
{
	return gExitStatus.load();
}

// The picture --screenshot asks for; a run that drew no frame has none to give.
void DemoWindow::writeScreenshot(const std::string& path) const
{
	if (frames == 0) {
		fprintf(stderr, "velmor-demo: no frame was drawn, so none was written to %s\n", path.c_str());
		gExitStatus = 1;
		return;
	}
	const auto* pixels = reinterpret_cast<const uint32*>(renderer->doubleBuffer);
	if (write_png(path.c_str(), pixels, DISPLAY_X, DISPLAY_Y, DISPLAY_X * 4) == B_OK) {
		fprintf(stderr, "velmor-demo: last frame written to %s\n", path.c_str());
		return;
	}
	fprintf(stderr, "velmor-demo: could not write %s\n", path.c_str());
	gExitStatus = 1;
}

void DemoWindow::exit_demo()
{
	const DemoOptions& options = demo_options();
	if (!options.screenshot.empty())
		writeScreenshot(options.screenshot);
	view->setVelmor(nullptr);
	delete renderer;
	renderer = nullptr;
}

void DemoWindow::init_demo()
{
	renderer = new velmor(DISPLAY_X, DISPLAY_Y);
	view->setVelmor(renderer);
	demo_scene::use_environment(renderer, LoadBitmap(demo_scene::kEnvironmentFile));
	demo_scene::use_texture(renderer, LoadBitmap(demo_scene::kTextureFile));
	demo_scene::use_background(renderer, LoadBitmap(demo_scene::kBackgroundFile));
	addObject();
	addLights();
	demo_scene::apply_settings(renderer);
	if (demo_options().mode > 0)
		demo_scene::set_object2_mode(renderer, demo_options().mode);
	view->setSceneReady();
}

void DemoWindow::addObject()
{
	demo_scene::add_objects(renderer);
}

void DemoWindow::addLights()
{
	demo_scene::add_lights(renderer);
}

BBitmap* DemoWindow::LoadBitmap(const char* path)
{
	return load_bitmap(path);
}

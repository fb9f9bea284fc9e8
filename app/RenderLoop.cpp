#include "RenderLoop.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <Application.h>
#include <InterfaceDefs.h>

#include "Screenshot.h"
#include "velmor.h"

namespace {

constexpr bigtime_t kFramePause = 20000;
constexpr char kPausing[] = "Scroll Lock is on, which pauses drawing until it is turned off";
constexpr char kPaused[] = "Scroll Lock was on, which pauses drawing";

// The image into the window's part of the frame buffer, row by row, as
// much of it as the content holds.
void copy_frame(const velmor& renderer, const WindowBuffer& buffer)
{
	auto* target = static_cast<int32*>(buffer.bits);
	const int32 columns = std::min(renderer.width, buffer.width);
	for (int32 r = 0; r < std::min(renderer.height, buffer.height); r++)
		std::copy_n(renderer.doubleBuffer + r * renderer.width, columns, target + r * (buffer.rowBytes / 4));
}

bool scroll_lock_on()
{
	return (modifiers() & B_SCROLL_LOCK) != 0;
}

bool write_last_frame(const RunRules& rules, const velmor& renderer, const RunReport& run)
{
	if (run.frames == 0) {
		std::fprintf(stderr, "%s: no frame was drawn, so none was written to %s%s%s\n", rules.program,
			rules.screenshot.c_str(), run.pausedByScrollLock ? ": " : "", run.pausedByScrollLock ? kPaused : "");
		return false;
	}
	const Picture32 frame{reinterpret_cast<const uint32*>(renderer.doubleBuffer), renderer.width, renderer.height};
	return write_screenshot(rules.program, frame, rules.screenshot);
}

uint32 window_flags(const FrameSource& source)
{
	const bool resizable = dynamic_cast<const ResizableFrameSource*>(&source) != nullptr;
	return resizable ? B_NOT_ZOOMABLE : B_NOT_RESIZABLE | B_NOT_ZOOMABLE;
}

} // namespace

RenderWindow::RenderWindow(const RenderWindowSetUp& setUp, BView* view, std::unique_ptr<FrameSource> source)
	: BDirectWindow(setUp.bounds, setUp.title, B_TITLED_WINDOW, window_flags(*source), B_CURRENT_WORKSPACE),
	  rules(setUp.rules), exitStatus(setUp.exitStatus), source(std::move(source)),
	  resizing(dynamic_cast<ResizableFrameSource*>(this->source.get()))
{
	MoveTo(setUp.place);
	SetWindowAlignment(B_BYTE_ALIGNMENT, 8, 0, 0, 0, 0, 0, 0, 0);
	// Only the render thread draws the content.
	view->SetViewColor(B_TRANSPARENT_32_BIT);
	AddChild(view);
	if (setUp.focused)
		view->MakeFocus(true);
	if (!SupportsWindowMode(B_MAIN_SCREEN_ID))
		SetFullScreen(true);
	thread = spawn_thread(renderThread, "render_thread", B_DISPLAY_PRIORITY, this);
	resume_thread(thread);
	Show();
	Sync();
}

RenderWindow::~RenderWindow()
{
	buffer.close();
	status_t status = 1;
	wait_for_thread(thread, &status);
	exitStatus->store(int(status));
	Hide();
	Sync();
}

bool RenderWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void RenderWindow::DirectConnected(direct_buffer_info* info)
{
	follow_direct_buffer(buffer, info);
}

int32 RenderWindow::renderThread(void* data)
{
	return static_cast<RenderWindow*>(data)->render();
}

int32 RenderWindow::render()
{
	velmor& renderer = source->begin();
	drawnLast = &renderer;
	RunReport run;
	bigtime_t start = system_time();
	while (const std::optional<Turn> turn
		= buffer.forFrame([&](const WindowBuffer& known) { return turnOnce(renderer, known, run); })) {
		if (*turn == Turn::drawn)
			run.frames++;
		// The run's time is that of the frames it is for.
		if (*turn == Turn::standIn)
			start = system_time();
		// A start with the lock on shows nothing at all: it is said once.
		if (*turn == Turn::paused && !std::exchange(run.pausedByScrollLock, true) && run.frames == 0)
			std::fprintf(stderr, "%s: %s\n", rules.program, kPausing);
		// A frame that could not be drawn is tried again later, even in a
		// run without pauses, which would otherwise spin.
		if (*turn == Turn::paused || *turn == Turn::undrawable)
			snooze(2 * kFramePause);
		else if (rules.pauses || *turn == Turn::standIn)
			snooze(kFramePause);
		closeWhenDone(run, start);
	}
	run.elapsed = system_time() - start;
	return finish_run(rules, *drawnLast, run, *source);
}

// A run that has drawn what it was asked for only waits for its close.
RenderWindow::Turn RenderWindow::turnOnce(velmor& begun, const WindowBuffer& known, RunReport& run)
{
	if (!known.fullyVisible || known.format != B_RGB32 || closeRequested)
		return Turn::undrawable;
	if (scroll_lock_on())
		return Turn::paused;
	velmor& renderer = source->current(begun);
	if (const std::optional<std::string> title = source->newTitle())
		SetTitle(title->c_str());
	const Progress progress = source->progress();
	if (progress == Progress::failed) {
		run.failed = true;
		return Turn::undrawable;
	}
	if (resizing != nullptr && (renderer.width != known.width || renderer.height != known.height))
		resizing->resize(renderer, known.width, known.height);
	source->turn(renderer);
	const bigtime_t started = system_time();
	source->draw(renderer);
	const bigtime_t rendered = system_time();
	copy_frame(renderer, known);
	if (progress == Progress::loading)
		return Turn::standIn;
	drawnLast = &renderer;
	run.rendering += rendered - started;
	run.copying += system_time() - rendered;
	return Turn::drawn;
}

// Asks for the window to close, as its close button does, once the run has
// drawn the frames or lasted the time it was asked for.
void RenderWindow::closeWhenDone(const RunReport& run, bigtime_t start)
{
	const bool enoughFrames = rules.frames > 0 && run.frames >= rules.frames;
	const bool longEnough = rules.seconds > 0 && double(system_time() - start) >= rules.seconds * 1e6;
	if (!closeRequested && (enoughFrames || longEnough || run.failed)) {
		closeRequested = true;
		PostMessage(B_QUIT_REQUESTED);
	}
}

void FrameSource::draw(velmor& renderer)
{
	renderer.renderScene();
}

int finish_run(const RunRules& rules, const velmor& renderer, const RunReport& run, const FrameSource& source)
{
	if (run.failed)
		return 1;
	std::printf("%f frames/sec\n", double(run.frames) * 1000000.0 / double(std::max<bigtime_t>(run.elapsed, 1)));
	std::fflush(stdout);
	source.report(run);
	if (!rules.screenshot.empty())
		return write_last_frame(rules, renderer, run) ? 0 : 1;
	if (run.frames == 0 && run.pausedByScrollLock)
		std::fprintf(stderr, "%s: no frame was drawn: %s\n", rules.program, kPaused);
	return 0;
}

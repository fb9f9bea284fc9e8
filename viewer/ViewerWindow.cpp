/*
 * Shows the renderer's frames in a window, copying them into its direct buffer from a render
 * thread. That thread holds the token while it draws and copies a frame, and gives it back between
 * frames. Mouse input reaches it through ModelInput, while the function keys set the mode
 * directly. Closing the window closes the token, which ends the loop, and the thread's result
 * becomes the exit status. With no display and a picture too large for the in-memory screen, the
 * run goes on without a window.
 */
#include "ViewerWindow.h"

#include <algorithm>
#include <cstdio>

#include <Application.h>
#include <DirectWindow.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <ScreenSettings.h>
#include <View.h>

#include "DirectBuffer.h"
#include "ModelInput.h"
#include "ViewerRun.h"
#include "ViewerScene.h"

namespace viewer {

namespace {

constexpr char kSignature[] = "application/x-pellaq.velmor-view";
// In microseconds: 20 ms after a drawn frame, 40 ms after a skipped one.
constexpr bigtime_t kFramePause = 20000;
constexpr float kWindowLeft = 64;
constexpr float kWindowTop = 64;

// Only a window wholly on the screen is drawn.
bool fitsTheInMemoryScreen(const velmor& renderer)
{
	return kWindowLeft + float(renderer.width) <= float(HeadlessScreen::kWidth)
		&& kWindowTop + float(renderer.height) <= float(HeadlessScreen::kHeight);
}

// Takes the keys, F1 to F8 setting the mode of every object, and the
// mouse's drags and wheel turns.
class ModelView : public BView {
public:
	ModelView(BRect frame, velmor* renderer, ModelInput& input)
		: BView(frame, "model", B_FOLLOW_NONE, B_WILL_DRAW), renderer(renderer), input(input)
	{
	}

	void MouseDown(BPoint where) override
	{
		MakeFocus(true);
		input.press(where);
	}

	void MouseMoved(BPoint where, uint32, const BMessage*) override
	{
		// Stays 0 when the message has no buttons field, which move takes as nothing held.
		int32 buttons = 0;
		if (BMessage* message = Window()->CurrentMessage())
			message->FindInt32("buttons", &buttons);
		input.move(where, buttons);
	}

	void MouseUp(BPoint) override { input.release(); }

	void MessageReceived(BMessage* message) override
	{
		float steps = 0;
		if (message->what == B_MOUSE_WHEEL_CHANGED && message->FindFloat("be:wheel_delta_y", &steps) == B_OK)
			input.turnWheel(steps);
		else
			BView::MessageReceived(message);
	}

	void KeyDown(const char* bytes, int32) override
	{
		// The function keys share this one character; the message's key code tells them apart. F3
		// gives B_F3_KEY - B_F1_KEY + 1 = 3, so mode 3.
		if (bytes[0] != B_FUNCTION_KEY)
			return;
		BMessage* message = Window()->CurrentMessage();
		int32 key = 0;
		if (message != nullptr && message->FindInt32("key", &key) == B_OK && key >= B_F1_KEY && key <= B_F8_KEY)
			set_mode(renderer, key - B_F1_KEY + 1);
	}

private:
	velmor* const renderer;
	ModelInput& input;
};

class ModelWindow : public BDirectWindow {
public:
	// exitStatus receives the run's status when the window is gone: 0, or 1
	// when the last frame could not be written.
	ModelWindow(velmor* renderer, const ViewerOptions& options, int& exitStatus)
		: BDirectWindow(BRect(0, 0, float(renderer->width - 1), float(renderer->height - 1)), "velmor-view",
			B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
		  renderer(renderer), options(options), exitStatus(exitStatus)
	{
		MoveTo(kWindowLeft, kWindowTop);
		view = new ModelView(Bounds(), renderer, input);
		AddChild(view);
		view->MakeFocus(true);
		// The loop may start before the window has a buffer: drawFrame skips frames while there
		// are no bits.
		renderThread = spawn_thread(renderLoop, "render_thread", B_DISPLAY_PRIORITY, this);
		resume_thread(renderThread);
		Show();
		Sync();
	}

	~ModelWindow() override
	{
		// The order matters: the loop ends only once the token is closed, and the thread uses this
		// window's members, so it must be finished before they go. result starts at 1, so a wait
		// that yields no status counts as a failure.
		token.close();
		status_t result = 1;
		wait_for_thread(renderThread, &result);
		exitStatus = int(result);
		Hide();
		Sync();
	}

	bool QuitRequested() override
	{
		// Ends the application along with its window, so that Run returns.
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

	void DirectConnected(direct_buffer_info* info) override { follow_direct_buffer(token, info, buffer); }

private:
	bool drawFrame()
	{
		// Skipped frames leave the input uncollected, so drags made during a pause are applied
		// together when drawing resumes.
		if (buffer.bits == nullptr || buffer.format != B_RGB32 || (modifiers() & B_SCROLL_LOCK) != 0 || closeRequested)
			return false;
		input.applyTo(renderer);
		draw_frame(*renderer);
		auto* target = static_cast<int32*>(buffer.bits);
		// Copied row by row because the window's rows may be longer than the picture's. rowBytes
		// counts bytes, four to a pixel: 8192 bytes step 2048 pixels.
		for (int32 r = 0; r < renderer->height; r++)
			std::copy_n(renderer->doubleBuffer + r * renderer->width, renderer->width, target + r * (buffer.rowBytes / 4));
		return true;
	}

	void closeWhenDone()
	{
		// closeRequested lets the message be posted once and stops further drawing, so the count
		// and the last picture stay as they are until the window closes.
		if (!closeRequested && options.frames > 0 && frames >= options.frames) {
			closeRequested = true;
			PostMessage(B_QUIT_REQUESTED);
		}
	}

	static int32 renderLoop(void* data)
	{
		auto* window = static_cast<ModelWindow*>(data);
		const bigtime_t start = system_time();
		while (window->token.takeForFrame()) {
			const bool drawn = window->drawFrame();
			// Given back before the pause, so that nobody waits for the token while this thread
			// sleeps.
			window->token.giveBackAfterFrame();
			window->frames += drawn ? 1 : 0;
			if (!drawn)
				snooze(2 * kFramePause);
			else if (!window->options.bench)
				snooze(kFramePause);
			window->closeWhenDone();
		}
		// The time includes the pauses, so without --bench the rate stays below 50 frames a
		// second.
		const bool finished
			= finish_run(*window->renderer, window->options, window->frames, double(system_time() - start) / 1e6);
		return finished ? 0 : 1;
	}

	velmor* const renderer;
	const ViewerOptions& options;
	int& exitStatus;
	ModelInput input;
	ModelView* view;
	FrameBufferToken token;
	thread_id renderThread;
	// Only the token's holder touches the frame buffer or this.
	WindowBuffer buffer;
	// Render thread only.
	int32 frames = 0;
	bool closeRequested = false;
};

class ViewerApp : public BApplication {
public:
	ViewerApp(velmor* renderer, const ViewerOptions& options, int& exitStatus)
		: BApplication(kSignature), renderer(renderer), options(options), exitStatus(exitStatus)
	{
	}

	void ReadyToRun() override { new ModelWindow(renderer, options, exitStatus); }

private:
	velmor* renderer;
	const ViewerOptions& options;
	int& exitStatus;
};

} // namespace

int run_window(std::unique_ptr<velmor> renderer, const ViewerOptions& options)
{
	// A copy, so the frame limit can be raised for this run alone. The application and window keep
	// references to it and to exitStatus, so both must outlive them.
	ViewerOptions shown = options;
	if (screen_is_headless()) {
		if (!fitsTheInMemoryScreen(*renderer)) {
			std::fprintf(stderr, "velmor-view: no display, and the in-memory screen is too small: drawing without a window\n");
			return run_headless(*renderer, options);
		}
		// Nobody would close the window.
		shown.frames = std::max(shown.frames, 1);
	}
	int exitStatus = 0;
	auto* app = new ViewerApp(renderer.get(), shown, exitStatus);
	app->Run();
	delete app;
	return exitStatus;
}

} // namespace viewer

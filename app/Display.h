// The demo's window: direct access to the frame buffer, the render thread
// that draws into it, and the scene it draws.
#pragma once

#include <string>

#include <DirectWindow.h>
#include <OS.h>

#include "DirectBuffer.h"
#include "FrameBufferToken.h"

class BBitmap;
class BSpecialView;
class velmor;

// The renderer's image size and the rectangle copied each frame.
constexpr int32 DISPLAY_X = 200;
constexpr int32 DISPLAY_Y = 200;
// Where the window's content stands on the screen.
constexpr int32 kWindowLeft = 128;
constexpr int32 kWindowTop = 64;

// The process's exit status once the window closed: 1 when what the command
// line asked for could not be given (the screenshot), 0 otherwise.
int demo_exit_status();

class DemoWindow : public BDirectWindow {
public:
	DemoWindow();
	~DemoWindow() override;
	bool QuitRequested() override;
	void DirectConnected(direct_buffer_info* info) override;

	static int32 thread_func(void* data);
	void init_demo();
	bool redraw_demo(void* bits, int32 rowBytes, color_space format);
	void exit_demo();

	void addObject();
	void addLights();
	BBitmap* LoadBitmap(const char* path);

private:
	void closeWhenDone(int32 drawnFrames, bigtime_t start);
	void reportFrameTimes(int32 drawnFrames) const;
	void writeScreenshot(const std::string& path) const;

	// Only the token's holder touches the frame buffer or frameBuffer.
	FrameBufferToken frameToken;
	thread_id renderThread;
	WindowBuffer frameBuffer;
	velmor* renderer = nullptr;
	BSpecialView* view;
	bool closeRequested = false;
	// Time spent in the drawn frames, render thread only.
	struct {
		bigtime_t render = 0;
		bigtime_t copy = 0;
	} frameTimes;
};

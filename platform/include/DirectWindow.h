// A window whose content is drawn straight into the screen's frame buffer.
#pragma once

#include <memory>

#include <GraphicsDefs.h>
#include <Screen.h>
#include <Window.h>

// An inclusive rectangle of whole pixels.
struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	constexpr bool operator==(const clipping_rect&) const = default;
};

enum direct_buffer_state {
	B_DIRECT_MODE_MASK = 15,
	B_DIRECT_START = 0,
	B_DIRECT_STOP = 1,
	B_DIRECT_MODIFY = 2,
};

// The frame buffer as a direct window may use it. bits is the screen's
// top-left pixel; the bounds are screen coordinates.
struct direct_buffer_info {
	direct_buffer_state buffer_state;
	void* bits;
	int32 bytes_per_row;
	uint32 bits_per_pixel;
	color_space pixel_format;
	// The visible part of the window is clip_list_count rectangles, all
	// within clip_bounds; none when the window is wholly covered or off the
	// screen.
	uint32 clip_list_count;
	clipping_rect window_bounds;
	clipping_rect clip_bounds;
};

class DirectConnection;

// DirectConnected() is called on a thread of the kit's own: with
// B_DIRECT_START when the window comes on the screen, B_DIRECT_MODIFY when it
// moves, is resized or its visible part changes, and B_DIRECT_STOP before it
// leaves the screen (hidden, minimised, closed) or the frame buffer changes.
// The buffer stays valid until the hook returns, and from a START or MODIFY
// until the next STOP returns. The screen shows what is written, on its own.
//
// A resize comes as a MODIFY whose window_bounds have the new size, before
// or after the window's thread hears of it (Window.h): from then on the
// window may write only within the new bounds. Nothing is drawn for it: the
// content's pixels hold what the frame buffer held there, in a part that
// grew what was beside the window, until the window writes them.
//
// The hook must not wait for the window's thread: Hide(), Sync() and the
// window's moves wait for the hook.
//
// A derived class must call Hide() in its destructor, before its own members
// go: the STOP that Hide() brings is the last call of the hook. Once the
// BDirectWindow destructor runs the hook is never called again.
class BDirectWindow : public BWindow {
public:
	BDirectWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BDirectWindow() override;

	virtual void DirectConnected(direct_buffer_info* info);

	// Whether windows that are not full screen get direct access.
	static bool SupportsWindowMode(screen_id screen = B_MAIN_SCREEN_ID);
	// A full-screen window covers the whole screen; its content's top-left
	// is the screen's.
	status_t SetFullScreen(bool enable);
	bool IsFullScreen() const;

private:
	std::shared_ptr<DirectConnection> fConnection;
};

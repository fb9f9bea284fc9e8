// A window on the screen, with a thread and message loop of its own.
#pragma once

#include <vector>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <View.h>

enum window_type {
	B_TITLED_WINDOW = 1,
};

// Window flags. A window without B_NOT_RESIZABLE may be resized by the user
// through its frame; no window is zoomable, so B_NOT_ZOOMABLE only says what
// the caller expects.
enum {
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_ZOOMABLE = 0x00000040,
};

enum {
	B_CURRENT_WORKSPACE = 0,
};

// A window is made with new. It is deleted on its own thread when it closes:
// when QuitRequested() agrees to a close request (the close button,
// B_QUIT_REQUESTED) or Quit() is called. Key presses go to the focus view;
// presses, releases and moves of the mouse to the view under the pointer;
// turns of the wheel (B_MOUSE_WHEEL_CHANGED with the float
// "be:wheel_delta_y", positive when turned towards the user) to the focus
// view's MessageReceived.
//
// A resize by the user changes the content area at once: Bounds() and
// Frame() give the new size, and a direct window hears of it (see
// DirectWindow.h). The window's thread then gets B_WINDOW_RESIZED: the views
// that follow the window's sides (View.h) take their new frames, then
// FrameResized() is called.
//
// Files dropped on the window come as one B_FILES_DROPPED message a drop,
// however many files the drop holds: its string field "path" holds each
// file's local path, in the order the drag gave them (FindString with an
// index reads them all). It goes to the focus view's MessageReceived, or
// the window's own when no view has the focus, on the window's thread, as
// every message to the window does. A drop that holds no local file (text,
// or only addresses of other machines) sends nothing.
class BWindow : public BLooper {
public:
	// frame is the content area, in screen coordinates.
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	// Before the first Show() the window is deleted at once.
	void Quit() override;
	void DispatchMessage(BMessage* message, BHandler* target) override;

	// The first Show() starts the window's thread.
	void Show();
	// Returns once the window is off the screen.
	void Hide();
	bool IsHidden() const;

	// Moves the content's top-left corner, in screen coordinates. The left
	// edge may be rounded down to the alignment asked for.
	void MoveTo(float x, float y);
	void MoveTo(BPoint where) { MoveTo(where.x, where.y); }
	// The horizontal values place the content's left edge: with
	// B_BYTE_ALIGNMENT at multiples of h bytes of a frame-buffer row (plus
	// hOffset), with B_PIXEL_ALIGNMENT at multiples of h pixels; hOffset is
	// below h. The other values are checked the same way and not applied:
	// windows keep their size and top edge.
	status_t SetWindowAlignment(window_alignment mode, int32 h, int32 hOffset = 0, int32 width = 0,
		int32 widthOffset = 0, int32 v = 0, int32 vOffset = 0, int32 height = 0, int32 heightOffset = 0);
	// The content area in its own coordinates: left and top are 0.
	BRect Bounds() const;
	// The content area in screen coordinates.
	BRect Frame() const;
	// On the window's thread, after a resize by the user: the content's new
	// width and height less one, as Bounds() gives them. A later resize may
	// already have changed Bounds() again; its own call follows.
	virtual void FrameResized(float newWidth, float newHeight);

	// The title the window system shows; any thread may call it, and it
	// returns once the screen has taken it.
	void SetTitle(const char* title);

	// The window owns its views and deletes them with itself.
	void AddChild(BView* child, BView* before = nullptr);
	BView* CurrentFocus();

	// Returns once the screen has carried out the window's earlier requests
	// and the frame-buffer notifications they brought were delivered.
	void Sync();

protected:
	int32 ScreenId() const { return fScreenId; }

private:
	friend class BView;

	void setFocus(BView* view, bool focus);
	void dispatchKey(BMessage* message);
	void dispatchMouse(BMessage* message);
	void followResize(BMessage* message);

	int32 fScreenId;
	// The content's size as the views last followed it; the window's thread's.
	BPoint fFollowedSize;
	std::vector<BView*> fViews;
	BView* fFocus = nullptr;
};

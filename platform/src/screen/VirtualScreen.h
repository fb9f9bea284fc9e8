// The screen the windows lie on: a frame buffer in memory, the windows'
// places and states, what covers them, and the direct windows' notifications.
// The SDL screen shows it through a ScreenOutput; the headless screen is it
// alone. Every member is thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <Alert.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

#include "screen/DirectState.h"

class BLooper;
class BMessage;
class DirectConnection;

struct AlertText {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	alert_type type;
};

// A window as an output shows it.
struct WindowView {
	std::string title;
	clipping_rect frame;
	bool shown;
	bool minimized;
	bool fullScreen;
	bool resizable;  // by the user
};

class ScreenOutput {
public:
	virtual ~ScreenOutput() = default;
	// The window was opened, closed, shown, hidden, moved, resized, made
	// full screen or retitled; WindowInfo() tells how it is now. Called with the screen
	// locked: it must only take note.
	virtual void WindowChanged(int32 id) = 0;
	// Returns once the changes noted so far are carried out and the input
	// that came before is handed on.
	virtual void Sync() = 0;
	// The index of the button pressed, or -1 when no box can be shown.
	virtual int32 ShowAlert(const AlertText& alert) = 0;
};

// The hook calls that a change brought. Wait() returns once they returned.
class Deliveries {
public:
	void add(std::shared_ptr<DirectConnection> connection, uint64 ticket);
	void Wait() const;

private:
	std::vector<std::pair<std::shared_ptr<DirectConnection>, uint64>> fTickets;
};

struct WindowAlignment {
	window_alignment mode = B_PIXEL_ALIGNMENT;
	int32 step = 1;
	int32 offset = 0;
};

class VirtualScreen {
public:
	VirtualScreen(int32 width, int32 height, color_space format, ScreenOutput* output = nullptr);

	clipping_rect Frame() const;

	// The application's side.
	int32 OpenWindow(BLooper* looper, const BRect& frame, const char* title, bool resizable);
	void CloseWindow(int32 id);
	void AttachDirect(int32 id, std::shared_ptr<DirectConnection> connection);
	void DetachDirect(int32 id);
	[[nodiscard]] Deliveries SetShown(int32 id, bool shown);
	[[nodiscard]] Deliveries MoveWindow(int32 id, int32 left, int32 top);
	[[nodiscard]] Deliveries SetAlignment(int32 id, const WindowAlignment& alignment);
	[[nodiscard]] Deliveries SetFullScreen(int32 id, bool fullScreen);
	void SetTitle(int32 id, const std::string& title);
	// Returns once the output carried out the earlier changes and every
	// notification pushed so far was delivered.
	void Sync(int32 id);
	bool WindowInfo(int32 id, WindowView* view) const;
	bool SupportsWindowMode() const;
	void SetWindowModeSupported(bool supported);
	int32 ShowAlert(const AlertText& alert);
	std::vector<AlertText> TakeAlerts();

	// The user's side.
	status_t Click(BPoint where);
	status_t ClickWindow(int32 id, BPoint where);
	status_t PressKey(int32 id, int32 key, const char* bytes);
	// A move or release of the mouse (B_MOUSE_MOVED, B_MOUSE_UP) at where in
	// the window, with the buttons held, or a turn of the wheel
	// (B_MOUSE_WHEEL_CHANGED) by wheel steps; it raises no window.
	status_t MoveMouse(int32 id, uint32 what, BPoint where, int32 buttons, float wheel);
	status_t RequestClose(int32 id);
	// The user gave the content a new size, each side from 1 to the
	// largest window, its top-left corner staying: the window's looper gets
	// B_WINDOW_RESIZED with the floats "width" and "height", the size less
	// one. Nothing for a window that is not resizable, or while it is full
	// screen.
	[[nodiscard]] Deliveries ResizeWindow(int32 id, int32 width, int32 height);

	// Files dropped on the window, as Window.h tells; B_BAD_VALUE for none.
	status_t DropFiles(int32 id, const std::vector<std::string>& paths);
	[[nodiscard]] Deliveries SetMinimized(int32 id, bool minimized);
	// The window system says another window covers part or all of the
	// window, without saying which part: none of it counts as visible.
	[[nodiscard]] Deliveries SetObscured(int32 id, bool obscured);
	[[nodiscard]] Deliveries AddCover(const clipping_rect& cover, int32* id);
	[[nodiscard]] Deliveries RemoveCover(int32 id, bool* found);
	[[nodiscard]] Deliveries RemoveAllCovers();
	// Stops every direct window, changes the frame buffer, starts them again.
	status_t SetColorSpace(color_space format);

	// The window with this title (any when null) that was last shown or
	// clicked; -1 for none.
	int32 FindWindow(const char* title) const;
	// Waits until such a window is on the screen.
	bool WaitForWindow(const char* title, bigtime_t timeout) const;
	// The active window: the one that gets key presses.
	int32 ActiveWindow() const;
	// The screen's pixels within area as 0x00RRGGBB, outside the screen 0.
	// The direct windows are stopped meanwhile, so the copy holds whole frames.
	std::vector<uint32> Snapshot(const clipping_rect& area);
	// Copies the top-left width x height pixels of a window's content as
	// they are now, for showing: the frame buffer is read while applications
	// may write it, as a display reads video memory.
	void ScanOut(int32 id, uint32* dst, int32 dstPixelsPerRow, int32 width, int32 height) const;
	// ScanOut for a thread that must never wait: B_BUSY, with dst untouched,
	// when the screen is taken; B_ENTRY_NOT_FOUND when there is no such window.
	status_t TryScanOut(int32 id, uint32* dst, int32 dstPixelsPerRow, int32 width, int32 height) const;

private:
	struct Window;

	Window* find(int32 id);
	const Window* find(int32 id) const;
	clipping_rect frameOf(const Window& window) const;
	std::vector<clipping_rect> visiblePartsOf(const Window& window) const;
	DirectState directStateOf(const Window& window) const;
	bool isOnScreen(const Window& window) const;
	int32 mostRecent(const char* title, bool onScreenOnly) const;
	Deliveries changed(int32 id);
	Deliveries setFlag(int32 id, bool Window::*flag, bool value);
	Deliveries refreshAll();
	status_t clickLocked(int32 id, BPoint where);
	status_t post(int32 id, BMessage& message);
	Deliveries suspend();
	Deliveries resume();
	status_t scanOutLocked(int32 id, uint32* dst, int32 dstPixelsPerRow, int32 width, int32 height) const;
	void readPixels(const clipping_rect& area, uint32* dst, int32 dstPixelsPerRow, bool scanOut) const;

	mutable std::mutex fLock;
	mutable std::condition_variable fChanged;
	ScreenOutput* fOutput;
	const int32 fWidth;
	const int32 fHeight;
	color_space fFormat;
	std::vector<std::byte> fPixels;
	int32 fSuspended = 0;
	bool fWindowMode = true;
	std::map<int32, std::unique_ptr<Window>> fWindows;
	std::map<int32, clipping_rect> fCovers;
	std::vector<AlertText> fAlerts;
	int32 fNextWindowId = 1;
	int32 fNextCoverId = 1;
	uint64 fActivations = 0;
};

// The headless screen: a frame buffer of kWidth x kHeight pixels in memory on
// which windows lie at their frames' places. It is used when there is no
// display or when ScreenSettings.h chooses it.
//
// Its driver does what the user, the window manager and other programs would
// do, for tests and unattended runs. Window calls name the window by title;
// null means the window last shown or clicked. Calls that change what direct
// windows see return once the DirectConnected() calls they bring have
// returned. Input calls return once the message is queued: WaitUntilIdle()
// waits until it is handled. Every call is thread-safe, and fails with
// B_NOT_ALLOWED when the screen in use is not the headless one.
#pragma once

#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>

class HeadlessScreen {
public:
	static constexpr int32 kWidth = 640;
	static constexpr int32 kHeight = 480;

	// A mouse press at a point of the screen: it goes to the window whose
	// visible part holds the point, which becomes the active window.
	// B_ENTRY_NOT_FOUND when no window is there.
	static status_t Click(BPoint where);
	// A key press for the active window, with its code and its bytes.
	static status_t PressKey(int32 key, const char* bytes);
	// A function key: B_F1_KEY to B_F12_KEY, bytes B_FUNCTION_KEY.
	static status_t PressFunctionKey(int32 key);
	// For the active window: a move of the mouse (B_MOUSE_MOVED) to a point
	// of the window with buttons held, a release (B_MOUSE_UP) there, or a
	// turn of the wheel (B_MOUSE_WHEEL_CHANGED) by wheel steps.
	static status_t MoveMouse(uint32 what, BPoint where, int32 buttons, float wheel);
	static status_t ToggleScrollLock();
	// As the close button does.
	static status_t RequestClose(const char* title = nullptr);
	// As the user asking for the application's About box.
	static status_t RequestAbout();

	// Moves the content's top-left corner, as dragging the window does.
	static status_t MoveWindow(BPoint where, const char* title = nullptr);
	static status_t SetMinimized(bool minimized, const char* title = nullptr);
	// Gives the content a new size in pixels, as dragging the window's frame
	// does; its top-left corner stays, and a side beyond the largest window
	// is cut to it. B_BAD_VALUE for a side below 1, B_NOT_ALLOWED for a
	// window made with B_NOT_RESIZABLE or one that is full screen.
	static status_t ResizeWindow(int32 width, int32 height, const char* title = nullptr);
	// Another program's window over every window of ours. Returns its id, or
	// an error.
	static int32 Cover(BRect area);
	static status_t Uncover(int32 cover);
	// B_RGB32 (4 bytes a pixel) or B_RGB16 (2 bytes, 5-6-5); the screen's
	// pixels are cleared.
	static status_t SetColorSpace(color_space space);
	// Whether BDirectWindow::SupportsWindowMode() says yes; without it only
	// full-screen windows get direct access.
	static status_t SetWindowModeSupported(bool supported);

	// B_TIMED_OUT when the time passes first.
	static status_t WaitForWindow(const char* title, bigtime_t timeout);
	// Until every queued message is handled and every DirectConnected() call
	// made.
	static status_t WaitUntilIdle(bigtime_t timeout);
	static status_t GetWindowFrame(BRect* frame, const char* title = nullptr);
	// The pixels as 0x00RRGGBB, row after row. The direct windows are
	// stopped for the copy (a STOP, then a START), so it holds whole frames.
	static status_t ReadScreen(std::vector<uint32>* pixels);
	static status_t ReadWindow(std::vector<uint32>* pixels, const char* title = nullptr);
	static status_t SaveScreen(const char* path);
	static status_t SaveWindow(const char* path, const char* title = nullptr);
	// The texts of the alerts shown since the last call; the screen also
	// prints them on standard error.
	static std::vector<std::string> TakeAlerts();

	// No covers, 32 bits a pixel, Scroll Lock off, window mode supported, no
	// alerts kept.
	static status_t Reset();
};

// What the SDL screen learns straight from X11, which SDL does not tell:
// whether another window covers one of ours, and the keyboard's Scroll Lock
// as the X server holds it. Only the SDL thread calls these.
#pragma once

#include <optional>

#include <SDL2/SDL.h>

#include <SupportDefs.h>

namespace x11_events {

// SDL wakes its event loop with a message to one of its windows, sent
// from whichever thread posts an event, on a connection of its own; one
// that reaches the server after the window was destroyed fails, harmlessly,
// and Xlib's own error handler would end the process for it. Set before SDL
// starts, so that SDL's handlers hand such errors on to this one.
void forgive_lost_wake_ups();

// Whether the X server of that name answers. Asked before SDL starts, so
// that SDL, which would leave memory of its own behind, is not started for
// a server that is not there.
bool reachable(const char* display);

// Where SDL's window is an X11 window: has the server report its covers
// and the keyboard's lights to it, through SDL's system events. False
// where it is not.
bool watch(SDL_Window* window);

// The X window behind SDL's window; 0 where there is none.
uint64 x_window_of(SDL_Window* window);

// What a system event tells.
struct Notice {
	enum class Kind { other, visibility, lights };
	Kind kind = Kind::other;
	uint64 window = 0;       // visibility: the X window
	bool obscured = false;   // visibility: partly or fully covered
};
Notice read(const SDL_SysWMmsg& message);

// The keyboard's Scroll Lock light; empty until a window is watched.
std::optional<bool> scroll_lock();

// Scroll Lock was pressed in one of our windows. Where the keymap does not
// lock Scroll Lock itself (the stock one does not), the light is toggled
// here, so that the server holds the state for every window and program.
void scroll_lock_pressed();

} // namespace x11_events

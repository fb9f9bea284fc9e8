// The SDL screen: each window is a real window that shows its part of the
// virtual screen, its size multiplied by a whole factor. The virtual screen
// is the rectangle around all displays, and a window's place on it is its
// content's place in that rectangle, whatever the factor.
//
// SDL's video and events run on one thread of their own: it creates, moves
// and shows the windows as their records change, looks at every shown
// window 60 times a second (10 once nothing has changed for half a second)
// and presents it when its content changed or the window system lost it,
// and posts the user's input to the windows' loopers.
//
// What SDL tells, and so what the direct windows hear of: a window hidden,
// shown, minimised, restored or exposed, moved (including partly off the
// display, which clips it), and resized by the user where it is resizable:
// its content becomes the window's new size divided by the factor, rounded
// down. Retitling a window retitles its real one. On X11 the server also tells when another
// window covers ours (x11_events.h); elsewhere a covered window is still
// taken as fully visible. Focus changes are not occlusion and are ignored.
#pragma once

#include <string>

#include <SupportDefs.h>

class VirtualScreen;

namespace sdl_screen {

// A window that must fit: its content's place and its size before scaling.
struct Fit {
	int32 left = 0;
	int32 top = 0;
	int32 width = 1;
	int32 height = 1;
};

// Starts SDL at the largest factor up to scale at which the fit window,
// with the frame a window manager puts around it, lies inside the work area
// of the display at its place; null, and why in failure, when its video
// cannot start. Unless
// SDL_VIDEODRIVER names one, the driver is the one for the display the
// environment names, never an invisible one.
VirtualScreen* open(int32 scale, Fit fit, std::string* failure);

// The factor the running SDL screen shows windows at.
int32 scale();

// How many times a window's content was presented, for tests.
uint64 presents();

// For tests, which push SDL events for a window: its SDL id, 0 for none.
uint32 window_id(const char* title);

} // namespace sdl_screen

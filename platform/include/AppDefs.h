// Message codes the kits send and understand.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	B_ABOUT_REQUESTED = 0x5F414252,	// '_ABR'
	B_FILES_DROPPED = 0x5F464450,	// '_FDP': see Window.h
	B_KEY_DOWN = 0x5F4B5944,		// '_KYD'
	B_MOUSE_DOWN = 0x5F4D444E,		// '_MDN'
	B_MOUSE_MOVED = 0x5F4D4D56,		// '_MMV'
	B_MOUSE_UP = 0x5F4D5550,		// '_MUP'
	B_MOUSE_WHEEL_CHANGED = 0x5F4D5743,	// '_MWC'
	B_QUIT_REQUESTED = 0x5F515251,	// '_QRQ'
	B_WINDOW_RESIZED = 0x5F575253,	// '_WRS'
};

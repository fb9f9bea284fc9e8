// The one screen of the process, opened on first use as ScreenSettings.h
// says, and never closed.
#pragma once

#include "screen/VirtualScreen.h"

VirtualScreen& the_screen();
// The screen when it is the headless one, null otherwise.
VirtualScreen* headless_screen();

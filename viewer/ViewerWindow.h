// The viewer's window: the model turned and drawn by the window loop the
// demo draws with, its render mode chosen with the demo's function keys.
#pragma once

#include "ViewerOptions.h"

namespace viewer {

// Reads the first model and shows it in a resizable window on the
// platform's screen until the window closes, then prints the rate line. A
// read that takes over a second has the window up meanwhile, showing the
// background, its title saying the file is loading. Without a display the
// window is on the in-memory screen, comes up once the model is read, and
// closes after the frames asked for (at least one), or, when it does not fit
// there, the frames are drawn without a window. The exit status: 1 when the
// first model cannot be read.
int run_window(const ViewerOptions& options);

} // namespace viewer

// The windows that exist, so that the application can close them when it
// quits.
#pragma once

class BWindow;

void add_window(BWindow* window);
void remove_window(BWindow* window);
// Takes a window that was never shown off the list, for its caller to
// delete; false when it is no longer listed, because another thread took it.
bool take_unshown_window(BWindow* window);
// Ends the loops of running windows, deletes those never shown, and waits
// until all are gone.
void close_all_windows();

// The windows that exist, so that the application can close them when it
// quits.
#pragma once

class BWindow;

void add_window(BWindow* window);
void remove_window(BWindow* window);
// Ends the loops of running windows, deletes those never shown, and waits
// until all are gone.
void close_all_windows();

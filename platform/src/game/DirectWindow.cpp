/*
 * Ties a window to the screen's direct access through a shared connection, attached on
 * construction and closed on destruction; full-screen state is kept by the screen and asked for on
 * each query.
 */
#include <DirectWindow.h>

#include "game/DirectConnection.h"
#include "screen/screen.h"

BDirectWindow::BDirectWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BWindow(frame, title, type, flags, workspace), fConnection(std::make_shared<DirectConnection>(this))
{
	the_screen().AttachDirect(ScreenId(), fConnection);
}

BDirectWindow::~BDirectWindow()
{
	// Ends the connection's thread first: it holds a plain pointer to this window and must not
	// call it during destruction.
	fConnection->Close();
	the_screen().DetachDirect(ScreenId());
}

void BDirectWindow::DirectConnected(direct_buffer_info*)
{
}

bool BDirectWindow::SupportsWindowMode(screen_id screen)
{
	return screen == B_MAIN_SCREEN_ID && the_screen().SupportsWindowMode();
}

status_t BDirectWindow::SetFullScreen(bool enable)
{
	the_screen().SetFullScreen(ScreenId(), enable).Wait();
	return B_OK;
}

bool BDirectWindow::IsFullScreen() const
{
	WindowView view;
	return the_screen().WindowInfo(ScreenId(), &view) && view.fullScreen;
}

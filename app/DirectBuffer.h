// What a direct window's render thread knows of the frame buffer, and the
// window's frame-buffer notifications handed to the frame-buffer token.
#pragma once

#include <DirectWindow.h>

#include "FrameBufferToken.h"

// Where the window's content lies in the frame buffer. Only the token's
// holder reads or writes it.
struct WindowBuffer {
	void* bits = nullptr;  // the content's top-left pixel; null unless fully visible
	int32 rowBytes = 0;
	color_space format = B_NO_COLOR_SPACE;
	bool fullyVisible = false;
};

// A notification of DirectConnected passed on to the token: a start or a
// change sets buffer from info with the token held, a stop keeps the token.
void follow_direct_buffer(FrameBufferToken& token, const direct_buffer_info* info, WindowBuffer& buffer);

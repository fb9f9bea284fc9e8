// What a direct window may know of the frame buffer at one moment.
#pragma once

#include <DirectWindow.h>

struct DirectState {
	bool connected = false;
	void* bits = nullptr;
	int32 bytesPerRow = 0;
	uint32 bitsPerPixel = 0;
	color_space format = B_NO_COLOR_SPACE;
	clipping_rect windowBounds = {0, 0, -1, -1};
	clipping_rect clipBounds = {0, 0, -1, -1};
	uint32 clipCount = 0;

	bool operator==(const DirectState&) const = default;

	bool sameBuffer(const DirectState& other) const
	{
		return bits == other.bits && bytesPerRow == other.bytesPerRow && bitsPerPixel == other.bitsPerPixel
			&& format == other.format;
	}
};

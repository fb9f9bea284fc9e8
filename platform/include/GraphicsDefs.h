// Pixel formats and colours.
#pragma once

#include <SupportDefs.h>

enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0x0000,
	B_GRAY8 = 0x0002,
	B_RGB24 = 0x0003,
	B_CMAP8 = 0x0004,
	B_RGB16 = 0x0005,
	B_RGB32 = 0x0008,
	B_RGB15 = 0x0010,
	B_RGBA32 = 0x2008,
};

// Bytes one pixel takes in a colour space; 0 for an unknown one.
inline int32 bytes_per_pixel(color_space space)
{
	switch (space) {
		case B_GRAY8:
		case B_CMAP8: return 1;
		case B_RGB15:
		case B_RGB16: return 2;
		case B_RGB24: return 3;
		case B_RGB32:
		case B_RGBA32: return 4;
		default: return 0;
	}
}

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;
};

// The view colour that tells the window server never to paint a view.
inline constexpr rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};

// Bitmaps for the engine tests.
#pragma once

#include <memory>

#include <Bitmap.h>

#include "DemoScene.h"

// Makes a bitmap of the given pixel size; BRect bounds include their last pixel, hence the - 1.
inline std::unique_ptr<BBitmap> makeBitmap(int32 width, int32 height, color_space space = B_RGB32)
{
	return std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), space);
}

using demo_scene::make_bitmap32;

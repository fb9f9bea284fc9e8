// Bitmaps for the fuzz targets, and the ways a bitmap reaches the renderer.
#pragma once

#include <memory>

#include <Bitmap.h>

#include "byte_reader.h"
#include "scene_program.h"
#include "velmor.h"

namespace fuzz {

// Hands bitmap to the renderer as use says; the use_ forms get a copy.
void give_bitmap(velmor& renderer, BBitmap& bitmap, BitmapUse use);

// A bitmap of width and height 1 ... maxSide in one of the colour spaces
// (mostly B_RGB32, sometimes one the kit cannot make, whose Bits() is
// null), its pixels filled from a seed.
std::unique_ptr<BBitmap> read_bitmap(ByteReader& reader, int32 maxSide);

// A new bitmap of the same shape and pixels.
BBitmap* copy_bitmap(const BBitmap& bitmap);

} // namespace fuzz

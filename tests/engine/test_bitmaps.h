// Bitmaps for the engine tests.
#pragma once

#include <cstring>
#include <memory>

#include <Bitmap.h>

inline std::unique_ptr<BBitmap> makeBitmap(int32 width, int32 height, color_space space = B_RGB32)
{
	return std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), space);
}

// A 32-bit bitmap whose pixel in column x of row y is pixel(x, y).
template <class Pixel>
std::unique_ptr<BBitmap> makeBitmap32(int32 width, int32 height, Pixel pixel)
{
	auto bitmap = makeBitmap(width, height);
	auto* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < height; y++)
		for (int32 x = 0; x < width; x++) {
			const int32 value = pixel(x, y);
			std::memcpy(bits + size_t(y) * size_t(bitmap->BytesPerRow()) + size_t(x) * 4, &value, 4);
		}
	return bitmap;
}

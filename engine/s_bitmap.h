// What a bitmap handed to the engine holds, one rule for the background, the
// environment and the textures.
#pragma once

#include <algorithm>
#include <cstddef>

#include <Bitmap.h>

#include "fixed.h"

// The 32-bit pixels a bitmap holds: the columns of its bounds and as many
// rows of them as its data holds in full, rows BytesPerRow() apart. A bitmap
// of another pixel size, without data or without pixels in its bounds holds
// none (0 x 0).
struct HeldPixels {
	const uint8* bits = nullptr;
	size_t rowBytes = 0;
	int32 columns = 0;
	int32 rows = 0;

	const uint8* row(int32 r) const { return bits + size_t(r) * rowBytes; }
	bool empty() const { return columns == 0; }
};

inline HeldPixels heldPixels(const BBitmap& bitmap)
{
	const BRect bounds = bitmap.Bounds();
	const int32 rowBytes = bitmap.BytesPerRow();
	if (bitmap.Bits() == nullptr || bytes_per_pixel(bitmap.ColorSpace()) != 4 || rowBytes < 4
		|| !(bounds.right >= 0 && bounds.bottom >= 0))
		return {};
	const int64 columns = std::min<int64>(int64(trunc_to_int32(bounds.right)) + 1, rowBytes / 4);
	const int64 rows = std::min<int64>(int64(trunc_to_int32(bounds.bottom)) + 1, bitmap.BitsLength() / rowBytes);
	if (rows < 1)
		return {};
	return {static_cast<const uint8*>(bitmap.Bits()), size_t(rowBytes), int32(columns), int32(rows)};
}

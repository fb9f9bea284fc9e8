// The texture store: 32-bit images copied once from bitmaps.
#include "velmor.h"

#include <algorithm>
#include <cstring>

#include "fixed.h"
#include "s_arrays.h"

namespace {

struct TextureSize {
	int32 width;
	int32 height;
};

// The width of the bitmap's bounds and as many of its rows as the pixel data
// holds in full at 4 bytes a texel; false when that is not one texel.
bool coveredSize(const BBitmap* bitmap, TextureSize& size)
{
	const BRect bounds = bitmap->Bounds();
	if (bitmap->Bits() == nullptr || !(bounds.right >= 0 && bounds.bottom >= 0))
		return false;
	const int64 width = int64(trunc_to_int32(bounds.right)) + 1;
	const int64 height = int64(trunc_to_int32(bounds.bottom)) + 1;
	const int64 rows = std::min(height, int64(bitmap->BitsLength()) / (width * 4));
	if (rows < 1)
		return false;
	size = {int32(width), int32(rows)};
	return true;
}

} // namespace

// A bitmap of the contract (32 bits a pixel, bounds from (0, 0)) is copied
// texel for texel. Any other keeps the full rows its data holds, taken as
// 32-bit texels; one that holds no such row gives a 1 x 1 black texture.
void velmor::addTexture(BBitmap* bitmap)
{
	velmor_texture* texture = new velmor_texture();
	appendElement(textures, textureCount, textureCapacity, texture, 20);

	TextureSize size{1, 1};
	const bool covered = coveredSize(bitmap, size);
	const size_t texels = size_t(size.width) * size_t(size.height);
	texture->width = size.width;
	texture->height = size.height;
	texture->pixels = new int32[texels]();
	if (covered)
		std::memcpy(texture->pixels, bitmap->Bits(), texels * 4);
}

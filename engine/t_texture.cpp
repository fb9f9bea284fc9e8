// The texture store: 32-bit images copied once from bitmaps.
#include "velmor.h"

#include <algorithm>
#include <cstring>

#include "r_cache.h"
#include "s_arrays.h"
#include "s_bitmap.h"

// The pixels the bitmap holds, texel for texel; one that holds none gives a
// 1 x 1 black texture. The texture is always added, so that indices stay
// those the caller counts on.
void velmor::addTexture(BBitmap* bitmap)
{
	velmor_texture* texture = new velmor_texture();
	appendElement(textures, textureCount, textureCapacity, texture, 20, cache->arrays);

	const HeldPixels held = heldPixels(*bitmap);
	texture->width = held.empty() ? 1 : held.columns;
	texture->height = held.empty() ? 1 : held.rows;
	texture->pixels = new int32[size_t(texture->width) * size_t(texture->height)]();
	for (int32 r = 0; r < held.rows; r++)
		std::memcpy(texture->pixels + size_t(r) * size_t(held.columns), held.row(r), size_t(held.columns) * 4);
}

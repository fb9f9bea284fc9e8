/*
 * Makes small bitmaps out of fuzz input and hands them to the renderer, directly or through the
 * demo scene. read_bitmap takes the sides, the colour space and the pixel seed in that order, and
 * give_bitmap then picks the call that receives the bitmap. The direct calls get the caller's own
 * object, the use_ calls a heap copy from copy_bitmap.
 */
#include "fuzz_bitmaps.h"

#include <cstring>

#include "DemoScene.h"

namespace fuzz {

namespace {

constexpr std::array<color_space, 10> kColourSpaces = {
	B_RGB32, B_RGB32, B_RGB32, B_RGBA32, B_RGB24, B_RGB16, B_RGB15, B_GRAY8, B_CMAP8, B_NO_COLOR_SPACE,
};

// A cheap pixel pattern, so that a bitmap costs the input five bytes.
void fill(BBitmap& bitmap, uint32 seed)
{
	auto* bits = static_cast<uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		seed = seed * 1664525u + 1013904223u;
		bits[i] = uint8(seed >> 24);
	}
}

} // namespace

void give_bitmap(velmor& renderer, BBitmap& bitmap, BitmapUse use)
{
	switch (use) {
		case kSetEnvironment: renderer.setEnvironment(&bitmap); break;
		case kAddTexture: renderer.addTexture(&bitmap); break;
		case kSetBackground: renderer.setBackground(&bitmap); break;
		case kUseEnvironment: demo_scene::use_environment(&renderer, copy_bitmap(bitmap)); break;
		case kUseTexture: demo_scene::use_texture(&renderer, copy_bitmap(bitmap)); break;
		case kUseBackground: demo_scene::use_background(&renderer, copy_bitmap(bitmap)); break;
		case kBitmapUses: break;
	}
}

std::unique_ptr<BBitmap> read_bitmap(ByteReader& reader, int32 maxSide)
{
	// With maxSide 64, a byte of 200 gives 200 % 64 + 1 = 9. maxSide must be positive.
	const int32 width = reader.byte() % maxSide + 1;
	const int32 height = reader.byte() % maxSide + 1;
	const color_space space = reader.choose(kColourSpaces);
	// BRect includes both of its edges, hence the minus one.
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), space);
	fill(*bitmap, reader.u32());
	return bitmap;
}

BBitmap* copy_bitmap(const BBitmap& bitmap)
{
	BBitmap* copy = new BBitmap(bitmap.Bounds(), bitmap.ColorSpace());
	if (bitmap.Bits() != nullptr && copy->Bits() != nullptr)
		std::memcpy(copy->Bits(), bitmap.Bits(), size_t(bitmap.BitsLength()));
	return copy;
}

} // namespace fuzz
